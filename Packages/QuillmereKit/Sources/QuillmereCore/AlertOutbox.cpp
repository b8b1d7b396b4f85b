#include "QuillmereCore/AlertOutbox.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Coding.h"
#include "QuillmereCore/OutboxFolder.h"
#include "QuillmereCore/SharedContainer.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <charconv>

namespace quillmere {
namespace {

// "%.6f" of the posting time, without the process locale.
QString secondsText(double seconds)
{
    char text[64];
    const auto result = std::to_chars(std::begin(text), std::end(text), seconds, std::chars_format::fixed, 6);
    return QString::fromLatin1(text, result.ptr - text);
}

} // namespace

AlertOutbox::AlertOutbox(const SharedContainer& container, Clock clock)
    : m_folder(container.alertOutbox())
    , m_clock(std::move(clock))
{
}

void AlertOutbox::post(const Alert& alert) const
{
    const QString name = secondsText(m_clock()) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    const std::string text = nlohmann::json(alert).dump();
    AtomicFile::write(m_folder + QLatin1Char('/') + name, QByteArray::fromStdString(text));
}

std::vector<Alert> AlertOutbox::take() const
{
    std::vector<Alert> alerts;
    for (const auto& entry : OutboxFolder::entries(m_folder, largestAlertFile)) {
        // Delete even what holds no alert, so it is not met again. A file that
        // cannot be deleted is taken again next time.
        QFile::remove(entry.path);
        try {
            alerts.push_back(nlohmann::json::parse(entry.bytes.constBegin(), entry.bytes.constEnd()).get<Alert>());
        } catch (const nlohmann::json::exception&) {
            // Not one: left out.
        } catch (const DecodingError&) {
            // Not one: left out.
        }
    }
    return alerts;
}

} // namespace quillmere
