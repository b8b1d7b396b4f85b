/*
 * Tests StartupPages, which reads the process's smaps text, picks mappings whose resident pages
 * come only from a file, and gives them back once after a step. smapsEntry builds synthetic
 * entries so that droppable can be judged on chosen Rss, Anonymous, Swap and Locked figures. A
 * second constructor takes a reader and a dropper, which lets the tests count reads and make drops
 * fail. The last test works on real mappings of this process, measuring residency with ownMaps
 * through residentKB before and after afterStep.
 */
#include "StartupPages.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// One mapping as /proc/<pid>/smaps writes it, with the figures that decide.
QByteArray smapsEntry(const char* head, int rss, int anonymous, int swap = 0, int locked = 0)
{
    // Only the head and the Rss, Anonymous, Swap and Locked figures vary. Pss is half of Rss and
    // the other lines are fixed. Each entry ends with a line end after VmFlags, so entries can be
    // joined as they appear in the real file.
    return QByteArray(head) + '\n'
           + QByteArray("Size:                 64 kB\n"
                        "KernelPageSize:        4 kB\n"
                        "MMUPageSize:           4 kB\n")
           + "Rss:                 " + QByteArray::number(rss) + " kB\n"
           + "Pss:                 " + QByteArray::number(rss / 2) + " kB\n"
           + "Private_Dirty:        0 kB\n"
           + "Anonymous:           " + QByteArray::number(anonymous) + " kB\n"
           + "LazyFree:             0 kB\n"
           + "Swap:                " + QByteArray::number(swap) + " kB\n"
           + "SwapPss:              0 kB\n"
           + "Locked:              " + QByteArray::number(locked) + " kB\n"
           + "THPeligible:           0\n"
           + "VmFlags: rd mr mw me\n";
}

TEST(StartupPages, PicksOnlyReadOnlyFileMappingsWithoutPagesOfTheirOwn)
{
    struct Case {
        const char* name;
        const char* head;
        int rss;
        int anonymous;
        int swap;
        int locked;
        bool picked;
    };
    // Every picked row is a read-only, private ("p") mapping of a file path, including a path with
    // spaces and one marked "(deleted)". Each has some resident kilobytes and zero Anonymous, Swap
    // and Locked. Each rejected row differs in being writable or shared, having no path, a
    // bracketed kernel name or a device path, having no resident pages, or having one of those
    // three figures above zero.
    const Case cases[] = {
        {"a library's code",
         "7faa882f3000-7faa88486000 r-xp 000f3000 fe:00 333135                     "
         "/usr/lib/x86_64-linux-gnu/libicui18n.so.72.1",
         1436, 0, 0, 0, true},
        {"a library's symbol tables",
         "7faa88200000-7faa882f3000 r--p 00000000 fe:00 333135                     "
         "/usr/lib/x86_64-linux-gnu/libicui18n.so.72.1",
         972, 0, 0, 0, true},
        {"a locale's tables", "7faa85c62000-7faa85cb9000 r--p 00000000 fe:00 320475                     "
                              "/usr/lib/locale/C.utf8/LC_CTYPE",
         128, 0, 0, 0, true},
        {"a path with spaces", "7faa80000000-7faa80010000 r--p 00000000 fe:00 12                         "
                               "/opt/Power Tools/lib/libx.so",
         8, 0, 0, 0, true},
        {"a program replaced on disk", "55d12389c000-55d123a03000 r-xp 00011000 fe:00 10952942                   "
                                       "/usr/bin/QuillmereAgent (deleted)",
         40, 0, 0, 0, true},
        {"relocated tables sealed read-only hold copies",
         "7faa88517000-7faa88528000 r--p 00316000 fe:00 333135                     "
         "/usr/lib/x86_64-linux-gnu/libicui18n.so.72.1",
         68, 68, 0, 0, false},
        {"one copied page among the file's", "55d123a51000-55d123a55000 r--p 001c6000 fe:00 10952942  "
                                             "                 /usr/bin/QuillmereAgent",
         16, 4, 0, 0, false},
        {"copies swapped out show no anonymous pages",
         "7faa88517000-7faa88528000 r--p 00316000 fe:00 333135                     "
         "/usr/lib/x86_64-linux-gnu/libicui18n.so.72.1",
         8, 0, 60, 0, false},
        {"locked pages", "7faa88200000-7faa882f3000 r--p 00000000 fe:00 333135                     "
                         "/usr/lib/x86_64-linux-gnu/libicui18n.so.72.1",
         972, 0, 0, 972, false},
        {"a library's data", "7faa88528000-7faa88529000 rw-p 00327000 fe:00 333135                     "
                             "/usr/lib/x86_64-linux-gnu/libicui18n.so.72.1",
         4, 0, 0, 0, false},
        {"the heap", "55d1277f8000-55d127a3b000 rw-p 00000000 00:00 0                          [heap]", 1944, 1944,
         0, 0, false},
        {"a thread's stack", "7fff8e180000-7fff8e1a1000 rw-p 00000000 00:00 0                          [stack]",
         36, 36, 0, 0, false},
        {"anonymous memory read-only", "7faa80000000-7faa80010000 r--p 00000000 00:00 0 ", 8, 0, 0, 0, false},
        {"a shared file", "7faa892ae000-7faa892b5000 r--s 00000000 fe:00 332280                     "
                          "/usr/lib/x86_64-linux-gnu/gconv/gconv-modules.cache",
         28, 0, 0, 0, false},
        {"the database's shared memory", "7faa88537000-7faa8853f000 rw-s 00000000 fe:00 15040615                   "
                                         "/var/tmp/data/Quillmere.sqlite-shm",
         32, 0, 0, 0, false},
        {"the kernel's code", "7faa892be000-7faa892c0000 r-xp 00000000 00:00 0                          [vdso]", 8,
         0, 0, 0, false},
        {"the kernel's clock", "7faa892b8000-7faa892bc000 r--p 00000000 00:00 0                          [vvar]",
         16, 0, 0, 0, false},
        {"a device", "7faa80000000-7faa80010000 r--p 00000000 00:06 55                         /dev/dri/card0", 8,
         0, 0, 0, false},
        {"nothing resident", "7faa88200000-7faa882f3000 r--p 00000000 fe:00 333135                     "
                             "/usr/lib/x86_64-linux-gnu/libicui18n.so.72.1",
         0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each entry is parsed on its own. A picked mapping must report its Rss unchanged as
        // residentKB, for example 1436 for the library's code.
        const auto picked = StartupPages::droppable(smapsEntry(c.head, c.rss, c.anonymous, c.swap, c.locked));
        // ASSERT, so that front() is never read on an empty result.
        ASSERT_EQ(picked.size(), c.picked ? 1u : 0u);
        if (c.picked) {
            EXPECT_EQ(picked.front().residentKB, std::size_t(c.rss));
        }
    }
}

// Among neighbours, each mapping is judged on its own lines: a copied page
// of one never lets the next pass, nor does a missing figure count as none.
TEST(StartupPages, JudgesEachMappingByItsOwnFigures)
{
    const QByteArray head = "55d12389c000-55d123a03000 r-xp 00011000 fe:00 10952942   /usr/bin/QuillmereAgent";
    const QByteArray text =
        smapsEntry("55d12388b000-55d12389c000 r--p 00000000 fe:00 10952942   /usr/bin/QuillmereAgent", 68, 0)
        + smapsEntry(head, 1436, 0)
        + smapsEntry("55d123a51000-55d123a55000 r--p 001c6000 fe:00 10952942   /usr/bin/QuillmereAgent", 16, 16)
        // A head that cannot be read: the figures under it belong to no mapping.
        + smapsEntry("55d123a55000-55d123a57000 rw-p", 8, 0)
        // No anonymous figure at all: an older kernel, or a line cut short.
        + "7faa88200000-7faa882f3000 r--p 00000000 fe:00 333135   /usr/lib/libicui18n.so.72.1\n"
          "Rss:                 972 kB\n"
          "Swap:                  0 kB\n"
          "Locked:                0 kB\n"
        + smapsEntry("7faa85c62000-7faa85cb9000 r--p 00000000 fe:00 320475   /usr/lib/locale/C.utf8/LC_CTYPE", 128,
                     0)
              .chopped(1); // the last line without its line end
    // Only three mappings pass. The third entry is rejected by its own 16 kB of anonymous pages.
    // The figures under the unreadable head are credited to no mapping. The library lacking an
    // Anonymous line is rejected. The locale mapping is read up to the end of the text. Start and
    // end are parsed from the hex in each head.
    const std::vector<StartupPages::Mapping> expected = {
        {0x55d12388b000, 0x55d12389c000, QStringLiteral("/usr/bin/QuillmereAgent"), 68},
        {0x55d12389c000, 0x55d123a03000, QStringLiteral("/usr/bin/QuillmereAgent"), 1436},
        {0x7faa85c62000, 0x7faa85cb9000, QStringLiteral("/usr/lib/locale/C.utf8/LC_CTYPE"), 128},
    };
    EXPECT_EQ(StartupPages::droppable(text), expected);
}

TEST(StartupPages, GivesBackOnceAfterTheFirstStepAndSaysWhatFailed)
{
    const QByteArray text =
        smapsEntry("7faa88200000-7faa882f3000 r--p 00000000 fe:00 333135   /usr/lib/libicui18n.so.72.1", 972, 0)
        + smapsEntry("7faa882f3000-7faa88486000 r-xp 000f3000 fe:00 333135   /usr/lib/libicui18n.so.72.1", 1436, 0)
        + smapsEntry("7faa88517000-7faa88528000 r--p 00316000 fe:00 333135   /usr/lib/libicui18n.so.72.1", 68, 68);
    int reads = 0;
    std::vector<std::uintptr_t> dropped;
    // The reader counts its calls. The dropper records each start, sets errno as a failing call
    // would, and fails only for the code mapping at 0x7faa882f3000.
    StartupPages pages(
        [&] {
            ++reads;
            return std::optional<QByteArray>(text);
        },
        [&](const StartupPages::Mapping& mapping) {
            dropped.push_back(mapping.start);
            // The code's pages are refused: only what was given back counts.
            errno = EINVAL;
            return mapping.start != 0x7faa882f3000;
        });
    // Both clean mappings are offered, but only the first drop succeeds, so only its 972 kB count.
    // The third mapping, with anonymous pages, is never offered.
    EXPECT_EQ(pages.afterStep(), std::optional<std::size_t>(972));
    EXPECT_EQ(dropped, (std::vector<std::uintptr_t> {0x7faa88200000, 0x7faa882f3000}));
    // A second step reads nothing and drops nothing: the work happens once, even though one drop
    // failed.
    EXPECT_EQ(pages.afterStep(), std::nullopt);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(dropped.size(), 2u);

    // With nothing read, the step yields nullopt and the dropper must never be called.
    StartupPages unreadable([] { return std::optional<QByteArray>(); }, [](const StartupPages::Mapping&) {
        ADD_FAILURE() << "nothing can be dropped without the mappings read";
        return false;
    });
    EXPECT_EQ(unreadable.afterStep(), std::nullopt);
}

// The resident kilobytes of the own mapping that starts at an address.
std::optional<std::size_t> residentKB(const void* start)
{
    const auto text = StartupPages::ownMaps();
    if (!text)
        return std::nullopt;
    // smaps heads begin with the start address in lowercase hex, without "0x", followed by "-".
    // QByteArray::number with base 16 gives the same form, so 0x7f00 becomes "7f00-".
    const QByteArray head = QByteArray::number(quintptr(start), 16) + '-';
    // The head must match at the start of the text or right after a line end, so an address inside
    // another line is never taken.
    const qsizetype at = text->startsWith(head) ? 0 : text->indexOf('\n' + head);
    if (at < 0)
        return std::nullopt;
    // The first Rss line after the head is this mapping's own, since every smaps entry lists Rss
    // before the next head begins.
    const qsizetype rss = text->indexOf("\nRss:", at);
    if (rss < 0)
        return std::nullopt;
    const qsizetype end = text->indexOf('\n', rss + 1);
    // Skips "\nRss:" (5 characters), strips "kB" and the spaces, and parses the rest, so "   64
    // kB" gives 64. Text that does not parse gives 0.
    return text->mid(rss + 5, end - rss - 5).replace("kB", "").trimmed().toULongLong();
}

// munmap needs the mapping's length, so the deleter carries it. unique_ptr never calls its deleter
// on null, so a failed mmap is never unmapped.
struct Unmap {
    std::size_t length;
    void operator()(void* address) const { ::munmap(address, length); }
};

// On this process's own mappings: a file read through a read-only mapping is
// no longer resident after the step, and reads the same again; a private
// copy written and then sealed read-only, as the loader seals its relocated
// tables, keeps what was written.
TEST(StartupPages, DropsTheFilesPagesAndKeepsWrittenCopies)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Sixteen pages; with 4096-byte pages that is 65536 bytes, or 64 kB.
    const std::size_t length = std::size_t(page) * 16;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray contents(qsizetype(length), '\0');
    // Repeating letters give every page readable bytes that are not zero.
    for (qsizetype i = 0; i < contents.size(); ++i)
        contents[i] = char('a' + i % 26);
    ASSERT_EQ(file.write(contents), qint64(length));
    // Flushed so the file holds the bytes before it is mapped.
    ASSERT_TRUE(file.flush());

    const auto map = [&](int protection) {
        // Both mappings are private. The read-only one is served from the file's cached pages;
        // writes to the writable one make page copies of its own.
        void* address = ::mmap(nullptr, length, protection, MAP_PRIVATE, file.handle(), 0);
        EXPECT_NE(address, MAP_FAILED) << std::strerror(errno);
        return std::unique_ptr<char, Unmap>(static_cast<char*>(address == MAP_FAILED ? nullptr : address),
                                            Unmap {length});
    };
    const auto readOnly = map(PROT_READ);
    const auto copied = map(PROT_READ | PROT_WRITE);
    ASSERT_TRUE(readOnly && copied);
    long sum = 0;
    // Reading one byte per page faults every page in, so the whole mapping is resident.
    for (std::size_t i = 0; i < length; i += std::size_t(page))
        sum += readOnly.get()[i];
    EXPECT_GT(sum, 0);
    // Writing every byte gives the writable mapping its own copy of all 16 pages.
    std::memset(copied.get(), 'Z', length);
    // Sealed read-only, it reads as r--p with anonymous pages, which droppable must reject.
    ASSERT_EQ(::mprotect(copied.get(), length, PROT_READ), 0) << std::strerror(errno);
    // Precondition: all 64 kB are resident before the step.
    ASSERT_EQ(residentKB(readOnly.get()), std::optional<std::size_t>(length / 1024));

    // The default constructor reads and drops this process's real mappings.
    StartupPages pages;
    const auto given = pages.afterStep();
    ASSERT_TRUE(given.has_value());
    // At least the 64 kB, since the process's other clean file mappings are given back too.
    EXPECT_GE(*given, length / 1024);

    // The read-only mapping's pages are no longer resident.
    EXPECT_EQ(residentKB(readOnly.get()), std::optional<std::size_t>(0));
    EXPECT_EQ(residentKB(copied.get()), std::optional<std::size_t>(length / 1024));
    // Reading again faults the pages back in from the file, with the same bytes.
    EXPECT_EQ(QByteArray(readOnly.get(), qsizetype(length)), contents);
    EXPECT_EQ(QByteArray(copied.get(), qsizetype(length)), QByteArray(qsizetype(length), 'Z'));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
