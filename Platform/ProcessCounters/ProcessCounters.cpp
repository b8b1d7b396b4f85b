#include "Platform/ProcessCounters/ProcessCounters.h"

#include "Platform/ProcFiles/ProcText.h"
#include "Platform/SystemRoot/FileDescriptor.h"
#include "Platform/SystemRoot/SystemFile.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace quillmere {
namespace {

// A "stat" line is a few hundred bytes and "status" a kilobyte or two.
constexpr std::size_t bufferSize = 16 * 1024;

// The fields of "stat" after the name, counted from the state (field 3 of the
// kernel's list) as 0.
constexpr std::size_t flagsField = 6;
constexpr std::size_t userTicksField = 11;
constexpr std::size_t systemTicksField = 12;
constexpr std::size_t threadsField = 17;
constexpr std::size_t startTimeField = 19;

struct Stat {
    ProcessCounts counts;
    std::uint64_t threads = 0;
};

// The flag the kernel sets on its own threads.
constexpr std::uint64_t kernelThreadFlag = 0x00200000;

// "<pid> (<name>) <state> …": the name may hold spaces and parentheses of its
// own, so the fields start after the last closing parenthesis.
std::optional<Stat> parseStat(QByteArrayView text)
{
    const qsizetype open = text.indexOf(" (");
    const qsizetype close = text.lastIndexOf(')');
    if (open < 1 || close < open)
        return std::nullopt;
    const auto pid = SystemFile::decimal<pid_t>(text.first(open));
    const auto fields = ProcText::fields(text.sliced(close + 1).trimmed());
    if (!pid || *pid < 0 || fields.size() <= startTimeField)
        return std::nullopt;
    const auto number = [&](std::size_t field) { return SystemFile::decimal<std::uint64_t>(fields[field]); };
    const auto flags = number(flagsField);
    const auto user = number(userTicksField);
    const auto system = number(systemTicksField);
    const auto threads = number(threadsField);
    const auto start = number(startTimeField);
    if (!flags || !user || !system || !threads || !start)
        return std::nullopt;
    const QByteArray name = text.sliced(open + 2, close - open - 2).toByteArray();
    return Stat {{*pid, name, (*flags & kernelThreadFlag) != 0, *start, *user + *system, 0, 0}, *threads};
}

// A kernel file below the proc folder, read into buffer. A sample reads a few
// hundred of these, and on a virtual machine each system call is dear: the
// file is opened relative to the folder already open, and a short read is
// taken as its end (the kernel hands these files over whole in one read).
// Without waiting, so that a pipe in a file's place cannot block; none when it
// cannot be read or does not fit.
std::optional<QByteArrayView> readBelow(int folder, const QByteArray& relative, std::array<char, bufferSize>& buffer)
{
    const FileDescriptor file(::openat(folder, relative.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return std::nullopt;
    std::size_t length = 0;
    while (length < buffer.size()) {
        const std::size_t room = buffer.size() - length;
        const ssize_t count = ::read(file.get(), buffer.data() + length, room);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        length += static_cast<std::size_t>(count);
        if (static_cast<std::size_t>(count) < room)
            break;
    }
    // A full buffer may hold only the start of something larger.
    if (length == buffer.size())
        return std::nullopt;
    return QByteArrayView(buffer.data(), static_cast<qsizetype>(length));
}

std::optional<std::uint64_t> switchesIn(int folder, const QByteArray& statusPath, std::array<char, bufferSize>& buffer)
{
    const auto status = readBelow(folder, statusPath, buffer);
    if (!status)
        return std::nullopt;
    // The line is near the end of some fifty: found directly, not line by line.
    static constexpr QByteArrayView key = "\nvoluntary_ctxt_switches:";
    const qsizetype at = status->indexOf(key);
    if (at < 0)
        return std::nullopt;
    QByteArrayView value = status->sliced(at + key.size());
    const qsizetype end = value.indexOf('\n');
    return SystemFile::decimal<std::uint64_t>((end < 0 ? value : value.first(end)).trimmed());
}

} // namespace

double ProcessCounters::monotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

ProcessCounters::ProcessCounters(SystemRoot root, Clock clock)
    : m_root(std::move(root))
    , m_clock(std::move(clock))
    , m_proc(m_root.path(QStringLiteral("/proc")))
{
}

std::vector<ProcessCounts> ProcessCounters::readAll() const
{
    std::vector<ProcessCounts> result;
    const FileDescriptor folder(::open(QFile::encodeName(m_proc).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return result;
    const std::vector<int> pids = ProcText::processIDs(m_root);
    result.reserve(pids.size());
    for (const int pid : pids) {
        if (auto counts = read(folder.get(), pid))
            result.push_back(*counts);
    }
    return result;
}

std::optional<ProcessCounts> ProcessCounters::read(pid_t pid) const
{
    const FileDescriptor folder(::open(QFile::encodeName(m_proc).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return std::nullopt;
    return read(folder.get(), pid);
}

std::optional<ProcessCounts> ProcessCounters::read(int folder, pid_t pid) const
{
    std::array<char, bufferSize> buffer;
    const QByteArray process = QByteArray::number(pid);
    const auto text = readBelow(folder, process + "/stat", buffer);
    if (!text)
        return std::nullopt;
    const double readAt = m_clock();
    auto stat = parseStat(text->trimmed());
    // A stat file under another pid's folder is no reading of this process.
    if (!stat || stat->counts.pid != pid)
        return std::nullopt;
    // The process's own "status" counts its main thread only: a process of
    // several threads is summed over its threads' files. Reading one file
    // where one thread runs keeps the common case cheap.
    std::optional<std::uint64_t> switches;
    if (stat->threads > 1) {
        for (const QByteArray& thread : threads(folder, process)) {
            // A thread that ended meanwhile takes its switches with it.
            if (const auto count = switchesIn(folder, process + "/task/" + thread + "/status", buffer))
                switches = switches.value_or(0) + *count;
        }
    }
    // Threads that cannot be listed leave the main thread's count.
    if (!switches)
        switches = switchesIn(folder, process + "/status", buffer);
    if (!switches)
        return std::nullopt;
    stat->counts.voluntarySwitches = *switches;
    stat->counts.readAt = readAt;
    return stat->counts;
}

std::vector<QByteArray> ProcessCounters::threads(int folder, const QByteArray& process)
{
    std::vector<QByteArray> result;
    const int tasks = ::openat(folder, (process + "/task").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return result;
    // The stream owns the descriptor from here on.
    DIR* listing = ::fdopendir(tasks);
    if (listing == nullptr) {
        ::close(tasks);
        return result;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            result.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return result;
}

} // namespace quillmere
