/*
 * Tests that SystemFile::read returns a file's whole contents only for a regular file no larger
 * than the limit, and nothing for anything else. It also tests that SystemFile::decimal accepts
 * only plain decimal text whose value fits the requested integer type.
 */
#include "Platform/SystemRoot/SystemFile.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(SystemFile, ReadsWholeRegularFilesWithinTheLimitOnly)
{
    QTemporaryDir folder;
    test::writeFile(folder.filePath("ten"), "0123456789");
    test::writeFile(folder.filePath("empty"), {});
    QDir(folder.path()).mkdir("folder");
    // A FIFO with no writer; opening it for reading would wait for one, so the pipe case passes
    // only if read gives up without such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("pipe")).constData(), 0600), 0);

    struct Case {
        const char* name;
        const char* file;
        qint64 limit;
        std::optional<QByteArray> expected;
    };
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. An empty file
    // gives an empty array, which is distinct from none.
    const Case cases[] = {
        {"within the limit", "ten", 64, QByteArray("0123456789")},
        {"exactly the limit", "ten", 10, QByteArray("0123456789")},
        {"one byte over the limit", "ten", 9, std::nullopt},
        {"an empty file", "empty", 10, QByteArray()},
        {"a missing file", "missing", 10, std::nullopt},
        {"a folder", "folder", 10, std::nullopt},
        {"a pipe, without waiting for a writer", "pipe", 10, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemFile::read(folder.filePath(c.file), c.limit), c.expected);
    }
}

TEST(SystemFile, ReadsKernelFilesThatReportNoSize)
{
    // Files under /proc report a size of 0, so the read must not rely on the reported size to know
    // how much there is.
    const auto stat = SystemFile::read("/proc/self/stat", 64 * 1024);
    ASSERT_TRUE(stat.has_value());
    EXPECT_FALSE(stat->isEmpty());
}

TEST(SystemFile, DecimalIsAWholeNumberOrNone)
{
    EXPECT_EQ(SystemFile::decimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(SystemFile::decimal<std::int32_t>("-12"), -12);
    // These are refused: an empty string, a plus sign, surrounding spaces, a unit suffix, hex, and
    // 4294967296, which is one past the largest uint32.
    const char* refused[] = {"", "+1", " 1", "1 ", "1kB", "0x10", "4294967296"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SystemFile::decimal<std::uint32_t>(text), std::nullopt);
    }
    // A minus sign is refused for an unsigned type, even though it is accepted above for a signed
    // one.
    EXPECT_EQ(SystemFile::decimal<std::uint32_t>("-1"), std::nullopt);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
