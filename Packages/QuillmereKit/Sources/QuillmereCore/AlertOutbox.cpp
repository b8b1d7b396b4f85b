#include "QuillmereCore/AlertOutbox.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Coding.h"
#include "QuillmereCore/SharedContainer.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

enum class Entry { alert, noAlert, notAFile };

// Reads one outbox entry. Opened without following links and without waiting,
// so a link, a folder or a pipe that lands in the outbox is never read (and
// opening a pipe cannot hang the take).
Entry read(const QString& path, Alert& alert)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const FileDescriptor file(::open(nativePath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ELOOP ? Entry::notAFile : Entry::noAlert;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return Entry::noAlert;
    if (!S_ISREG(status.st_mode))
        return Entry::notAFile;
    if (status.st_size > AlertOutbox::largestAlertFile)
        return Entry::noAlert;
    // Read at most one byte past the limit, in case the file grew since fstat.
    std::string bytes(static_cast<std::size_t>(AlertOutbox::largestAlertFile) + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Entry::noAlert;
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled > static_cast<std::size_t>(AlertOutbox::largestAlertFile))
        return Entry::noAlert;
    bytes.resize(filled);
    try {
        alert = nlohmann::json::parse(bytes).get<Alert>();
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
    AtomicFile::makeFolder(m_folder);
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
