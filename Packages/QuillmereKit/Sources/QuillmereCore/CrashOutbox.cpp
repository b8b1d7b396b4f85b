#include "QuillmereCore/CrashOutbox.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Coding.h"
#include "QuillmereCore/OutboxFolder.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/SystemClock.h"

#include <QFile>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

// The time as 20 digits first, so that names sort by age; then a piece of a
// UUID, so that two reports of one nanosecond differ.
QString fileName(std::uint64_t nanoseconds)
{
    const QString time = QString::number(nanoseconds).rightJustified(20, QLatin1Char('0'));
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    return time + QLatin1Char('-') + unique + QStringLiteral(".json");
}

} // namespace

CrashOutbox::CrashOutbox(const SharedContainer& container, const QString& process)
    : CrashOutbox(container, process, [] {
        // Whole nanoseconds; a clock set before 1970 counts from there.
        return static_cast<std::uint64_t>(std::max(0.0, std::floor(systemClockSeconds() * 1e9)));
    })
{
}

CrashOutbox::CrashOutbox(const SharedContainer& container, const QString& process, Clock clock)
    : m_folder(container.root() + QStringLiteral("/crash-reports/") + process)
    , m_clock(std::move(clock))
{
}

void CrashOutbox::add(const CrashReport& report) const
{
    const QString path = m_folder + QLatin1Char('/') + fileName(m_clock());
    const std::string encoded = nlohmann::json(report).dump();
    AtomicFile::write(path, QByteArray::fromStdString(encoded));

    // Only a report that was stored may push an older one out.
    const auto waiting = pending();
    const auto surplus = static_cast<std::ptrdiff_t>(waiting.size()) - limit;
    for (std::ptrdiff_t index = 0; index < surplus; ++index)
        remove(waiting[index].file);
}

std::vector<CrashOutbox::Entry> CrashOutbox::pending() const
{
    std::vector<Entry> entries;
    for (const auto& entry : OutboxFolder::entries(m_folder, largestReportFile)) {
        try {
            entries.push_back({entry.path, nlohmann::json::parse(entry.bytes.constBegin(), entry.bytes.constEnd())
                                               .get<CrashReport>()});
            continue;
        } catch (const nlohmann::json::exception&) {
            // Not one: left out.
        } catch (const DecodingError&) {
            // Not one: left out.
        }
        // Not a report: discarded for good.
        remove(entry.path);
    }
    return entries;
}

void CrashOutbox::remove(const QString& file) const
{
    QFile::remove(file);
}

} // namespace quillmere
