#include "StartupPages.h"
#include "AgentLog.h"

#include <QFile>

#include <sys/mman.h>

#include <cerrno>
#include <cstring>

namespace quillmere {

namespace {

// A mapping's head line: "start-end perms offset device inode [path]".
struct Head {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    QByteArrayView permissions;
    QByteArrayView path;
};

std::optional<Head> parseHead(QByteArrayView line)
{
    Head head;
    qsizetype at = 0;
    // The first five fields, separated by single spaces; the path follows
    // after padding and may itself hold spaces.
    QByteArrayView fields[5];
    for (QByteArrayView& field : fields) {
        const qsizetype space = line.indexOf(' ', at);
        if (space < 0)
            return std::nullopt;
        field = line.sliced(at, space - at);
        at = space + 1;
    }
    const qsizetype dash = fields[0].indexOf('-');
    if (dash <= 0)
        return std::nullopt;
    bool startOk = false;
    bool endOk = false;
    head.start = fields[0].first(dash).toULongLong(&startOk, 16);
    head.end = fields[0].sliced(dash + 1).toULongLong(&endOk, 16);
    if (!startOk || !endOk || head.end <= head.start || fields[1].size() != 4)
        return std::nullopt;
    head.permissions = fields[1];
    head.path = line.sliced(at).trimmed();
    return head;
}

// A mapping as its lines describe it, until the next head.
struct Entry {
    Head head;
    std::optional<std::size_t> rss;
    std::optional<std::size_t> anonymous;
    std::optional<std::size_t> swap;
    std::optional<std::size_t> locked;

    bool droppable() const
    {
        // Read-only and private: nothing in it was written since the loader
        // sealed it, unless its anonymous figure says so.
        if (head.permissions != "r--p" && head.permissions != "r-xp")
            return false;
        // A file by its path: not the kernel's own pages ("[vdso]", "[vvar]")
        // nor a device's.
        if (!head.path.startsWith('/') || head.path.startsWith("/dev/"))
            return false;
        return rss.value_or(0) > 0 && anonymous == std::size_t(0) && swap == std::size_t(0)
               && locked == std::size_t(0);
    }
};

// A field line, "Name:   123 kB" or "VmFlags: rd mr": its name, and its
// figure when it has one in kilobytes. None for any other line.
struct Field {
    QByteArrayView name;
    std::optional<std::size_t> kB;
};

std::optional<Field> parseField(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    const qsizetype space = line.indexOf(' ');
    if (colon <= 0 || (space >= 0 && space < colon))
        return std::nullopt;
    Field field {line.first(colon), std::nullopt};
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (value.endsWith(" kB")) {
        bool ok = false;
        const std::size_t kB = value.chopped(3).trimmed().toULongLong(&ok);
        if (ok)
            field.kB = kB;
    }
    return field;
}

} // namespace

std::optional<QByteArray> StartupPages::ownMaps()
{
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

bool StartupPages::dropPages(const Mapping& mapping)
{
    return ::madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) == 0;
}

std::vector<StartupPages::Mapping> StartupPages::droppable(QByteArrayView smaps)
{
    std::vector<Mapping> picked;
    std::optional<Entry> entry;
    const auto finish = [&] {
        if (entry && entry->droppable())
            picked.push_back({entry->head.start, entry->head.end, QString::fromUtf8(entry->head.path), *entry->rss});
        entry.reset();
    };
    qsizetype at = 0;
    while (at < smaps.size()) {
        qsizetype newline = smaps.indexOf('\n', at);
        if (newline < 0)
            newline = smaps.size();
        const QByteArrayView line = smaps.sliced(at, newline - at);
        at = newline + 1;
        if (line.isEmpty())
            continue;
        if (const auto field = parseField(line)) {
            if (!entry)
                continue;
            if (field->name == "Rss")
                entry->rss = field->kB;
            else if (field->name == "Anonymous")
                entry->anonymous = field->kB;
            else if (field->name == "Swap")
                entry->swap = field->kB;
            else if (field->name == "Locked")
                entry->locked = field->kB;
            continue;
        }
        finish();
        // A head that cannot be read still ends the mapping before it: its
        // figures must not pass to that one.
        if (const auto head = parseHead(line))
            entry = Entry {*head, {}, {}, {}, {}};
    }
    finish();
    return picked;
}

StartupPages::StartupPages(ReadMaps readMaps, Drop drop)
    : m_readMaps(std::move(readMaps))
    , m_drop(std::move(drop))
{
}

std::optional<std::size_t> StartupPages::afterStep()
{
    if (m_done)
        return std::nullopt;
    m_done = true;
    const std::optional<QByteArray> smaps = m_readMaps();
    if (!smaps) {
        qCWarning(agentLog(), "The agent's memory mappings cannot be read: its start-up pages stay resident");
        return std::nullopt;
    }
    std::size_t dropped = 0;
    for (const Mapping& mapping : droppable(*smaps)) {
        if (m_drop(mapping)) {
            dropped += mapping.residentKB;
            continue;
        }
        const int error = errno;
        qCWarning(agentLog(), "The pages of %s at %#zx stay resident: %s", qUtf8Printable(mapping.file),
                  std::size_t(mapping.start), std::strerror(error));
    }
    qCInfo(agentLog(), "Gave back %zu kB of pages read while starting", dropped);
    return dropped;
}

} // namespace quillmere
