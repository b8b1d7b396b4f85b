// A pipe where a reader expects a file must not block the reader: nothing
// writes to it, so a reader that opened it the ordinary way would wait forever.

#include "Platform/HostStatistics/HostStatistics.h"
#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/ProcessTable/ProcessTable.h"
#include "Platform/Sysctl/KernelNames.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

using namespace quillmere;
using namespace std::chrono_literals;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A system root with a pipe at one of its paths.
class RootWithPipe {
public:
    explicit RootWithPipe(const QString& relative)
        : m_pipe(m_folder.filePath(relative))
    {
        QDir().mkpath(QFileInfo(m_pipe).absolutePath());
        m_made = ::mkfifo(QFile::encodeName(m_pipe).constData(), 0600) == 0;
    }
    bool made() const { return m_made; }
    SystemRoot root() const { return SystemRoot(m_folder.path()); }

    // Runs call on a thread of its own; true when it returns within a few
    // seconds. When it does not, it is waiting on the pipe: a writer comes and
    // goes, so that it ends and the test fails rather than hangs.
    template<typename Call>
    bool returnsWithoutWaiting(Call call) const
    {
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(3s) == std::future_status::ready)
            return true;
        while (done.wait_for(10ms) != std::future_status::ready) {
            const int writer = ::open(QFile::encodeName(m_pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        return false;
    }

private:
    QTemporaryDir m_folder;
    QString m_pipe;
    bool m_made = false;
};

} // namespace

TEST(PipeInPlace, KernelNamesGiveNone)
{
    const RootWithPipe mac("sysctl/names.txt");
    ASSERT_TRUE(mac.made());
    std::optional<std::int32_t> value = 1;
    EXPECT_TRUE(mac.returnsWithoutWaiting([&] { value = KernelNames(mac.root()).int32("hw.ncpu"); }));
    EXPECT_EQ(value, std::nullopt);
}

TEST(PipeInPlace, KernelStatusFilesGiveNone)
{
    const RootWithPipe mac("proc/loadavg");
    ASSERT_TRUE(mac.made());
    std::optional<std::array<double, 3>> averages = std::array<double, 3> {};
    EXPECT_TRUE(mac.returnsWithoutWaiting([&] { averages = ProcHostStatistics(mac.root()).loadAverage(); }));
    EXPECT_EQ(averages, std::nullopt);
}

TEST(PipeInPlace, ProcessNamesGiveNothing)
{
    const RootWithPipe mac("proc/412/comm");
    ASSERT_TRUE(mac.made());
    char name[32] = "unchanged";
    int length = -1;
    EXPECT_TRUE(mac.returnsWithoutWaiting([&] { length = ProcessTable(mac.root()).name(412, name, sizeof name); }));
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(name, "unchanged");
}

TEST(PipeInPlace, NotificationStatesAreNotSet)
{
    const RootWithPipe mac("notify/app.quillmere.test");
    ASSERT_TRUE(mac.made());
    DBusNotificationCenter center(mac.root(), QDBusConnection(QString()));
    int token = 0;
    ASSERT_EQ(center.registerCheck("app.quillmere.test", token), NotifyStatus::ok);
    std::uint64_t state = 7;
    NotifyStatus status = NotifyStatus::failed;
    EXPECT_TRUE(mac.returnsWithoutWaiting([&] { status = center.getState(token, state); }));
    EXPECT_EQ(status, NotifyStatus::notSet);
    EXPECT_EQ(state, 0u);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
