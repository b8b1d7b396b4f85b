#include "Platform/ProcessCounters/ProcessCounters.h"

#include "Platform/ProcessCounters/ProcListing.h"
#include "Platform/SystemRoot/FileDescriptor.h"
#include "Platform/SystemRoot/SystemFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <string_view>

namespace quillmere {
namespace {

// A "stat" line is a few hundred bytes and "status" a kilobyte or two.
constexpr std::size_t bufferSize = 16 * 1024;
using Buffer = std::array<char, bufferSize>;

// The fields of "stat" after the name, counted from the state (field 3 of the
// kernel's list) as 0.
constexpr std::size_t flagsField = 6;
constexpr std::size_t userTicksField = 11;
constexpr std::size_t systemTicksField = 12;
constexpr std::size_t threadsField = 17;
constexpr std::size_t startTimeField = 19;
constexpr std::size_t codeStartField = 23;
constexpr std::size_t stackStartField = 25;

// A process's own files: "stat", "status" and "schedstat".
constexpr std::size_t filesPerProcess = 3;
// However high the open-file limit, no more than this many are kept, and no
// more than a quarter of the limit. Each kept file that has been read holds a
// page of the kernel's (its text buffer) until it is closed, memory charged to
// the agent but shown in none of its own figures: 2048 files hold at most 8 MB.
// That is room for a busy laptop's every thread's "schedstat" (some 1500)
// besides the larger files of what runs; beyond it, a file is opened and closed
// each reading, two system calls more, rather than held.
constexpr std::size_t mostKeptFiles = 2048;
constexpr std::size_t keptShareOfLimit = 4;

struct Stat {
    ProcessCounts counts;
    std::uint64_t threads = 0;
};

// The flag the kernel sets on its own threads.
constexpr std::uint64_t kernelThreadFlag = 0x00200000;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// "<pid> (<name>) <state> …": the name may hold spaces and parentheses of its
// own, so the fields start after the last closing parenthesis. Read field by
// field in place: a sample parses hundreds of these.
std::optional<Stat> parseStat(QByteArrayView text)
{
    const qsizetype open = text.indexOf(" (");
    // Searched from the end: the name can be long, the fields after it are not.
    const qsizetype close = std::string_view(text.data(), std::size_t(text.size())).rfind(')');
    if (open < 1 || close < open)
        return std::nullopt;
    const auto pid = SystemFile::decimal<pid_t>(text.first(open));
    if (!pid || *pid < 0)
        return std::nullopt;

    // The figures this reader uses, by field; the code and stack starts,
    // later in the line, are 0 where the line stops before them.
    std::array<std::uint64_t, stackStartField + 1> numbers {};
    const char* at = text.data() + close + 1;
    const char* const end = text.data() + text.size();
    for (std::size_t field = 0; field <= stackStartField; ++field) {
        while (at < end && isBlank(*at))
            ++at;
        const char* fieldEnd = at;
        while (fieldEnd < end && !isBlank(*fieldEnd))
            ++fieldEnd;
        if (fieldEnd == at) {
            if (field <= startTimeField)
                return std::nullopt;
            break;
        }
        if (field == flagsField || field == userTicksField || field == systemTicksField || field == threadsField
            || field == startTimeField || field == codeStartField || field == stackStartField) {
            const auto [stop, error] = std::from_chars(at, fieldEnd, numbers[field]);
            if (error != std::errc() || stop != fieldEnd)
                return std::nullopt;
        }
        at = fieldEnd;
    }
    Stat stat;
    stat.counts.pid = *pid;
    stat.counts.name = text.sliced(open + 2, close - open - 2).toByteArray();
    stat.counts.kernelThread = (numbers[flagsField] & kernelThreadFlag) != 0;
    stat.counts.startTime = numbers[startTimeField];
    stat.counts.cpuTicks = numbers[userTicksField] + numbers[systemTicksField];
    stat.counts.codeStart = numbers[codeStartField];
    stat.counts.stackStart = numbers[stackStartField];
    stat.threads = numbers[threadsField];
    return stat;
}

// A path below the proc folder ("<pid>/stat", "<pid>/task/<tid>/status"),
// built on the stack: a sample builds hundreds of them.
class BelowProc {
public:
    BelowProc(pid_t pid, std::string_view file)
    {
        append(pid);
        append(file);
    }
    BelowProc(pid_t pid, pid_t thread, std::string_view file)
    {
        append(pid);
        append("task/");
        append(thread);
        append(file);
    }
    const char* path() const { return m_text.data(); }

private:
    void append(pid_t number)
    {
        const auto result = std::to_chars(m_text.data() + m_length, m_text.data() + m_text.size() - 1, number);
        m_length = static_cast<std::size_t>(result.ptr - m_text.data());
        append("/");
    }
    void append(std::string_view text)
    {
        const std::size_t count = std::min(text.size(), m_text.size() - 1 - m_length);
        std::copy_n(text.data(), count, m_text.data() + m_length);
        m_length += count;
        m_text[m_length] = '\0';
    }

    std::array<char, 64> m_text {};
    std::size_t m_length = 0;
};

// Without waiting, so that a pipe in a file's place cannot block.
FileDescriptor openBelow(int folder, const BelowProc& relative)
{
    return FileDescriptor(::openat(folder, relative.path(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

// A kernel file's whole text, read from its start, into buffer: the kernel
// writes a fresh text for every read from the start, so a file kept open reads
// anew each time. A short read is the end. None when it cannot be read (its
// process has ended) or does not fit.
std::optional<QByteArrayView> readWhole(int file, Buffer& buffer)
{
    if (file < 0)
        return std::nullopt;
    std::size_t length = 0;
    while (length < buffer.size()) {
        const std::size_t room = buffer.size() - length;
        const ssize_t count = ::pread(file, buffer.data() + length, room, static_cast<off_t>(length));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        length += static_cast<std::size_t>(count);
        if (static_cast<std::size_t>(count) < room)
            break;
    }
    // Empty: a process that has ended. Full: perhaps only the start of
    // something larger.
    if (length == 0 || length == buffer.size())
        return std::nullopt;
    return QByteArrayView(buffer.data(), static_cast<qsizetype>(length));
}

// The nanoseconds a thread has run, the first figure of "schedstat"; none
// where the kernel keeps no such figures (it then writes 0).
std::optional<std::uint64_t> runtimeIn(int schedule, Buffer& buffer)
{
    const auto text = readWhole(schedule, buffer);
    if (!text)
        return std::nullopt;
    std::uint64_t runtime = 0;
    const auto [stop, error] = std::from_chars(text->data(), text->data() + text->size(), runtime);
    if (error != std::errc() || stop == text->data() || runtime == 0)
        return std::nullopt;
    return runtime;
}

std::optional<std::uint64_t> switchesIn(int status, Buffer& buffer)
{
    const auto text = readWhole(status, buffer);
    if (!text)
        return std::nullopt;
    // The line is the last but one of some fifty: found from the end, not
    // line by line.
    static constexpr std::string_view key = "\nvoluntary_ctxt_switches:";
    const std::size_t found = std::string_view(text->data(), std::size_t(text->size())).rfind(key);
    if (found == std::string_view::npos)
        return std::nullopt;
    const auto at = qsizetype(found);
    QByteArrayView value = text->sliced(at + qsizetype(key.size()));
    const qsizetype end = value.indexOf('\n');
    return SystemFile::decimal<std::uint64_t>((end < 0 ? value : value.first(end)).trimmed());
}

// The thread ids of a process, as its "task" folder lists them, lowest first.
std::vector<pid_t> threadsOf(int folder, pid_t pid, ProcListing& listing, bool kernel)
{
    const FileDescriptor tasks(::openat(folder, BelowProc(pid, "task").path(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return listing.numbers(tasks.get(), kernel).value_or(std::vector<pid_t>());
}

std::size_t openFilesLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return mostKeptFiles;
    return std::min<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) / keptShareOfLimit, mostKeptFiles);
}

} // namespace

struct ProcessCounters::Files {
    // Kept only while the process runs, reading after reading: of a process
    // that has not run, only "schedstat" is read, and these would hold their
    // pages of kernel memory for nothing.
    FileDescriptor stat;
    FileDescriptor status;
    // Read every time: whether any of its threads ran.
    FileDescriptor schedule;

    std::size_t count() const
    {
        return (stat.get() >= 0 ? 1 : 0) + (status.get() >= 0 ? 1 : 0) + (schedule.get() >= 0 ? 1 : 0);
    }
};

struct ProcessCounters::Thread {
    pid_t id = 0;
    // What it had run before its switches were counted; none when unknown.
    std::optional<std::uint64_t> runtime;
    std::uint64_t switches = 0;
    // Its "schedstat", kept open like a process's files; none for the main
    // thread, whose is the process's own, nor beyond the open-file limit.
    FileDescriptor schedule;
    // Whether it had run since the reading before.
    bool ran = false;
    // Its "status", kept open once it has run in two readings in a row: such
    // a thread most likely runs again by the next, and opening and closing
    // the file costs as much as reading it. Threads that run now and then
    // are most of them and are not worth a file each.
    FileDescriptor status;
};

struct ProcessCounters::Read {
    ProcessCounts counts;
    std::uint64_t threads = 0;
    // The threads whose switches were summed, lowest id first; none when
    // they could not be listed.
    std::vector<Thread> each;
};

struct ProcessCounters::Kept {
    Read last;
    Files files;

    // Its own files and its threads'.
    std::size_t count() const
    {
        std::size_t count = files.count();
        for (const Thread& thread : last.each)
            count += (thread.schedule.get() >= 0 ? 1 : 0) + (thread.status.get() >= 0 ? 1 : 0);
        return count;
    }
};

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
    , m_keptFilesLimit(openFilesLimit())
{
}

ProcessCounters::~ProcessCounters() = default;
ProcessCounters::ProcessCounters(ProcessCounters&&) noexcept = default;
ProcessCounters& ProcessCounters::operator=(ProcessCounters&&) noexcept = default;

std::size_t ProcessCounters::keptFilesLimit() const
{
    return m_keptFilesLimit;
}

std::size_t ProcessCounters::openFilesWanted()
{
    return mostKeptFiles * keptShareOfLimit;
}

ProcessCounters::Files ProcessCounters::open(int folder, pid_t pid)
{
    Files files;
    openLarger(folder, pid, files);
    // A process that ended between the listing and here has no other files either.
    if (files.stat.get() >= 0)
        files.schedule = openBelow(folder, BelowProc(pid, "schedstat"));
    return files;
}

void ProcessCounters::openLarger(int folder, pid_t pid, Files& files)
{
    files.stat = openBelow(folder, BelowProc(pid, "stat"));
    files.status = files.stat.get() >= 0 ? openBelow(folder, BelowProc(pid, "status")) : FileDescriptor();
}

void ProcessCounters::closeLarger(Files& files)
{
    files.stat = FileDescriptor();
    files.status = FileDescriptor();
}

std::vector<ProcessCounts> ProcessCounters::readAll()
{
    std::vector<ProcessCounts> result;
    // One open folder serves the listing and every file below it.
    const FileDescriptor folder(::open(QFile::encodeName(m_proc).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0 && !m_kernelFolder)
        m_kernelFolder = ProcListing::isKernels(folder.get());
    const auto listed = m_listing.numbers(folder.get(), m_kernelFolder.value_or(false));
    if (!listed) {
        m_kept.clear();
        return result;
    }
    const std::vector<pid_t>& pids = *listed;
    result.reserve(pids.size());
    std::vector<Kept> kept;
    kept.reserve(std::min(pids.size(), m_keptFilesLimit / filesPerProcess));
    std::size_t keptFiles = 0;
    // Room for a process's own files, then for its threads' within what is left.
    const auto roomFor = [&] {
        return keptFiles + filesPerProcess <= m_keptFilesLimit ? m_keptFilesLimit - keptFiles - filesPerProcess : 0;
    };
    const auto keep = [&](Kept&& process) {
        // Its larger files, opened again as it ran, give way first where the
        // files kept before take up the room.
        if (keptFiles + process.count() > m_keptFilesLimit)
            closeLarger(process.files);
        keptFiles += process.count();
        kept.push_back(std::move(process));
    };
    auto earlier = m_kept.begin();
    for (const pid_t pid : pids) {
        // Both lists are in pid order: one walk finds each kept process.
        while (earlier != m_kept.end() && earlier->last.counts.pid < pid)
            ++earlier;
        if (earlier != m_kept.end() && earlier->last.counts.pid == pid) {
            // A process none of whose threads has run since it was last read
            // has counted nothing since, nor started a thread or another
            // program: the threads' small "schedstat" tell, and its larger
            // files need not be read.
            if (readRuntimes(folder.get(), *earlier)) {
                for (Thread& thread : earlier->last.each)
                    thread.ran = false;
                earlier->last.counts.readAt = m_clock();
                result.push_back(earlier->last.counts);
                closeLarger(earlier->files);
                keep(std::move(*earlier));
                continue;
            }
            // Its larger files were given up after a reading in which it had
            // not run. Opened again under its pid, they may be a newcomer's:
            // the start time tells, as it tells where an ended process's kept
            // file still reads (a file standing in for the kernel's).
            if (earlier->files.stat.get() < 0) {
                openLarger(folder.get(), pid, earlier->files);
                // Ended: opening its files afresh would fail the same.
                if (earlier->files.stat.get() < 0)
                    continue;
            }
            auto read = this->read(folder.get(), pid, earlier->files, &earlier->last, roomFor(), m_listing, *m_kernelFolder);
            if (read && read->counts.startTime == earlier->last.counts.startTime) {
                result.push_back(read->counts);
                keep({std::move(*read), std::move(earlier->files)});
                continue;
            }
        }
        // A process not seen before, or a newcomer under a pid seen before.
        Files files = open(folder.get(), pid);
        auto read = this->read(folder.get(), pid, files, nullptr, roomFor(), m_listing, *m_kernelFolder);
        if (!read)
            continue;
        result.push_back(read->counts);
        if (keptFiles + filesPerProcess <= m_keptFilesLimit)
            keep({std::move(*read), std::move(files)});
    }
    m_kept = std::move(kept);
    return result;
}

bool ProcessCounters::readRuntimes(int folder, const Kept& process)
{
    Buffer buffer;
    m_runtimes.clear();
    const pid_t pid = process.last.counts.pid;
    bool unchanged = !process.last.each.empty();
    for (const Thread& thread : process.last.each) {
        std::optional<std::uint64_t> runtime;
        if (thread.id == pid)
            runtime = runtimeIn(process.files.schedule.get(), buffer);
        else if (thread.schedule.get() >= 0)
            runtime = runtimeIn(thread.schedule.get(), buffer);
        else
            runtime = runtimeIn(openBelow(folder, BelowProc(pid, thread.id, "schedstat")).get(), buffer);
        m_runtimes.push_back(runtime);
        unchanged = unchanged && runtime && runtime == thread.runtime;
    }
    return unchanged;
}

std::optional<ProcessCounts> ProcessCounters::read(pid_t pid) const
{
    const FileDescriptor folder(::open(QFile::encodeName(m_proc).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || pid < 0)
        return std::nullopt;
    ProcListing listing;
    auto read = this->read(folder.get(), pid, open(folder.get(), pid), nullptr, 0, listing, ProcListing::isKernels(folder.get()));
    if (!read)
        return std::nullopt;
    return std::move(read->counts);
}

std::optional<ProcessCounters::Read> ProcessCounters::read(int folder, pid_t pid, const Files& files, Read* earlier,
                                                           std::size_t room, ProcListing& listing, bool kernel) const
{
    Buffer buffer;
    // The threads' runtimes before the counts: a thread that runs meanwhile
    // has its counts read anew next time. Those of the threads read before,
    // readRuntimes() has just read.
    const auto mainBefore = earlier ? std::find_if(earlier->each.begin(), earlier->each.end(),
                                                   [pid](const Thread& thread) { return thread.id == pid; })
                                    : std::vector<Thread>::iterator();
    const auto mainRuntime = earlier && mainBefore != earlier->each.end()
        ? m_runtimes[std::size_t(mainBefore - earlier->each.begin())]
        : runtimeIn(files.schedule.get(), buffer);
    const auto text = readWhole(files.stat.get(), buffer);
    if (!text)
        return std::nullopt;
    const double readAt = m_clock();
    auto stat = parseStat(*text);
    // A stat file under another pid's folder is no reading of this process.
    if (!stat || stat->counts.pid != pid)
        return std::nullopt;
    // What was read of another process under this pid tells nothing of this one.
    if (earlier && earlier->counts.startTime != stat->counts.startTime)
        earlier = nullptr;
    std::vector<Thread> none;
    std::vector<Thread>& before = earlier ? earlier->each : none;

    // The threads: those read before while none of them has ended (each
    // still reads) and their number is the same; else as the "task" folder
    // lists them. The process's own "status" counts its main thread only.
    std::vector<pid_t> ids;
    const bool same = earlier && before.size() == stat->threads
        && std::all_of(m_runtimes.begin(), m_runtimes.end(), [](const auto& runtime) { return runtime.has_value(); });
    if (stat->threads <= 1)
        ids = {pid};
    else if (same)
        std::transform(before.begin(), before.end(), std::back_inserter(ids), [](const Thread& thread) { return thread.id; });
    else
        ids = threadsOf(folder, pid, listing, kernel);

    Read read {std::move(stat->counts), stat->threads, {}};
    read.each.reserve(ids.size());
    std::uint64_t switches = 0;
    auto seen = before.begin();
    for (const pid_t id : ids) {
        // Both lists are in id order.
        while (seen != before.end() && seen->id < id)
            ++seen;
        const bool known = seen != before.end() && seen->id == id;
        Thread thread;
        thread.id = id;
        if (id == pid)
            thread.runtime = mainRuntime;
        else if (known) {
            thread.runtime = m_runtimes[std::size_t(seen - before.begin())];
            thread.schedule = std::move(seen->schedule);
        } else {
            FileDescriptor schedule = openBelow(folder, BelowProc(pid, id, "schedstat"));
            thread.runtime = runtimeIn(schedule.get(), buffer);
            if (room > 0 && schedule.get() >= 0) {
                thread.schedule = std::move(schedule);
                --room;
            }
        }
        // A thread that has not run has not given up the processor either.
        std::optional<std::uint64_t> count;
        if (known)
            thread.status = std::move(seen->status);
        if (known && thread.runtime && thread.runtime == seen->runtime)
            count = seen->switches;
        else if (id == pid)
            count = switchesIn(files.status.get(), buffer);
        else {
            thread.ran = known && thread.runtime && seen->runtime;
            if (thread.status.get() >= 0)
                count = switchesIn(thread.status.get(), buffer);
            // A kept file that reads nothing is of a thread that ended; its
            // id may have been given to another since, which reads afresh.
            if (!count) {
                FileDescriptor status = openBelow(folder, BelowProc(pid, id, "status"));
                count = switchesIn(status.get(), buffer);
                thread.status = FileDescriptor();
                if (count && thread.ran && seen->ran && room > 0) {
                    thread.status = std::move(status);
                    --room;
                }
            }
        }
        // A thread that ended meanwhile takes its switches with it.
        if (!count)
            continue;
        thread.switches = *count;
        switches += *count;
        read.each.push_back(std::move(thread));
    }
    // Threads that cannot be listed leave the main thread's count.
    if (read.each.empty()) {
        const auto count = switchesIn(files.status.get(), buffer);
        if (!count)
            return std::nullopt;
        switches = *count;
    }
    read.counts.voluntarySwitches = switches;
    read.counts.readAt = readAt;
    return read;
}

} // namespace quillmere
