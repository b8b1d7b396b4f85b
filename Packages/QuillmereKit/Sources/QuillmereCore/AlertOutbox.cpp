#include "QuillmereCore/AlertOutbox.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Coding.h"
#include "QuillmereCore/RegularFile.h"
#include "QuillmereCore/SharedContainer.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <chrono>

namespace quillmere {
namespace {

enum class Entry { alert, noAlert, notAFile };

// Reads one outbox entry. A link, a folder or a pipe that lands in the outbox
// is never read (and opening a pipe cannot hang the take).
Entry read(const QString& path, Alert& alert)
{
    const auto file = RegularFile::readChecked(path, AlertOutbox::largestAlertFile);
    if (file.kind == RegularFile::Result::Kind::notRegular)
        return Entry::notAFile;
    if (file.kind != RegularFile::Result::Kind::read)
        return Entry::noAlert;
    try {
        alert = nlohmann::json::parse(file.bytes.constBegin(), file.bytes.constEnd()).get<Alert>();
        return Entry::alert;
    } catch (const nlohmann::json::exception&) {
        return Entry::noAlert;
    } catch (const DecodingError&) {
        return Entry::noAlert;
    }
}

// "%.6f" of the posting time, without the process locale.
QString secondsText(double seconds)
{
    char text[64];
    const auto result = std::to_chars(std::begin(text), std::end(text), seconds, std::chars_format::fixed, 6);
    return QString::fromLatin1(text, result.ptr - text);
}

} // namespace

double AlertOutbox::systemClock()
{
    using namespace std::chrono;
    return duration<double>(duration_cast<microseconds>(system_clock::now().time_since_epoch())).count();
}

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
    // Only what is listed now is taken: an alert posted meanwhile waits for the next take.
    QStringList names = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Unsorted);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& name) { return !name.endsWith(QStringLiteral(".json")); }),
                names.end());
    std::sort(names.begin(), names.end());

    std::vector<Alert> alerts;
    for (const QString& name : names) {
        const QString path = m_folder + QLatin1Char('/') + name;
        Alert alert;
        const Entry entry = read(path, alert);
        if (entry == Entry::notAFile)
            continue;
        // Delete even what held no alert, so it is not met again. A file that
        // cannot be deleted is taken again next time.
        QFile::remove(path);
        if (entry == Entry::alert)
            alerts.push_back(std::move(alert));
    }
    return alerts;
}

} // namespace quillmere
