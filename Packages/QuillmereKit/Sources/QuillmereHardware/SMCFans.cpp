/*
 * Reads fan speeds over an SMCConnection, which is the Mac SMC driver or a Linux
 * hardware-monitoring controller, chosen by the system root. read() asks for the fan count, then
 * for each index the actual, minimum and maximum keys. value() reads each key in two calls, first
 * its info and then its bytes, and SMCValue decodes the bytes by the type the info gave.
 */
#include "QuillmereHardware/SMCFans.h"

#include "QuillmereHardware/DecimalRounding.h"
#include "QuillmereHardware/SMCValue.h"

#include "Platform/Hwmon/HwmonFanController.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace quillmere {
namespace {

constexpr std::uint32_t structMethodSelector = 2;
// More would be no fan count the controller reports.
constexpr double fanLimit = 10;

QString fanKey(int index, const char* suffix)
{
    return QStringLiteral("F") + QString::number(index) + QLatin1String(suffix);
}

} // namespace

SMCFans::SMCFans(const SystemRoot& root)
    : SMCFans(root.isMac() ? SMCDriver::open(root) : HwmonFanController::open(root))
{
}

SMCFans::SMCFans(std::unique_ptr<SMCConnection> connection)
    : m_connection(std::move(connection))
{
}

std::optional<SMCParam> SMCFans::call(const SMCParam& request)
{
    SMCParam answer;
    std::size_t answerSize = sizeof answer;
    // Either a failed transport call or a nonzero result byte in the answer counts as no answer.
    if (m_connection->callStructMethod(structMethodSelector, &request, sizeof request, &answer, &answerSize) != 0)
        return std::nullopt;
    if (answer.result != 0)
        return std::nullopt;
    return answer;
}

std::optional<double> SMCFans::value(const QString& key)
{
    const auto code = SMCDriver::fourCharacterCode(key);
    if (!code)
        return std::nullopt;
    SMCParam request;
    request.key = *code;
    request.command = SMCParam::readKeyInfo;
    const auto info = call(request);
    if (!info)
        return std::nullopt;

    request.dataSize = info->dataSize;
    request.dataType = info->dataType;
    std::copy(std::begin(info->attributes), std::end(info->attributes), std::begin(request.attributes));
    request.command = SMCParam::readKey;
    const auto answer = call(request);
    if (!answer)
        return std::nullopt;

    // The length is capped at the 32 bytes the answer holds, whatever size the key info claims.
    const std::size_t length = std::min<std::size_t>(info->dataSize, sizeof answer->bytes);
    return SMCValue::decode(info->dataType, std::span(answer->bytes, length));
}

std::vector<SystemStats::Fan> SMCFans::read()
{
    if (!m_connection)
        return {};
    const auto count = value(QStringLiteral("FNum"));
    // The negated comparisons also refuse NaN; a count of 2.5 passes, and the cast below truncates
    // it to 2 fans.
    if (!count || !(*count > 0) || !(*count < fanLimit))
        return {};
    std::vector<SystemStats::Fan> fans;
    const int fanCount = static_cast<int>(*count);
    for (int index = 0; index < fanCount; ++index) {
        // fanKey(0, "Ac") gives "F0Ac"; a fan without a readable actual speed is skipped, not
        // reported as 0.
        const auto actual = value(fanKey(index, "Ac"));
        if (!actual)
            continue;
        const double minimum = value(fanKey(index, "Mn")).value_or(0);
        const double maximum = value(fanKey(index, "Mx")).value_or(0);
        fans.push_back({roundedTo(*actual, 1), roundedTo(minimum, 1), roundedTo(maximum, 1)});
    }
    return fans;
}

} // namespace quillmere
