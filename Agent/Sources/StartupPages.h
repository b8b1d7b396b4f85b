#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillmere {

// Hands back, once, the resident pages of the process's read-only file
// mappings that hold only the file's own pages. Loading the libraries and the
// agent's start-up touch several megabytes of code, relocation and symbol
// tables that a minute's step never reads again, yet they stay counted in the
// agent's resident memory all day. Such a page is a page of the file in the
// page cache: dropping it from the process loses nothing, and a later touch
// maps it again from the cache. The pages the steps use come back at the next
// step and stay, with their neighbours (the kernel maps the cached pages
// around a fault too): some 60 faults once, none a minute after that. A file
// rewritten in place, rather than replaced, would show its new bytes to such
// a touch, as it already does to any of its pages not read yet; packages and
// the agent's updates replace files whole.
//
// A mapping qualifies only when its figures show that it holds no page of its
// own: read-only and private ("r--p", "r-xp"), a file by its path, no
// anonymous pages (a copy written once, as the loader's relocated tables
// are: dropping it would bring back the file's unrelocated bytes), none
// swapped out, none locked. What cannot be read counts as disqualifying.
class StartupPages {
public:
    struct Mapping {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        QString file;
        std::size_t residentKB = 0;
        friend bool operator==(const Mapping&, const Mapping&) = default;
    };
    // The text of /proc/self/smaps, none when it cannot be read.
    using ReadMaps = std::function<std::optional<QByteArray>()>;
    // Drops a mapping's resident pages; false (errno set) when refused.
    using Drop = std::function<bool(const Mapping&)>;

    static std::optional<QByteArray> ownMaps();
    static bool dropPages(const Mapping& mapping);

    // The mappings of an smaps text whose resident pages may be dropped.
    static std::vector<Mapping> droppable(QByteArrayView smaps);

    explicit StartupPages(ReadMaps readMaps = ownMaps, Drop drop = dropPages);

    // After a step: the first time only, drops the pages and returns the
    // kilobytes that were resident in the mappings dropped.
    std::optional<std::size_t> afterStep();

private:
    ReadMaps m_readMaps;
    Drop m_drop;
    bool m_done = false;
};

} // namespace quillmere
