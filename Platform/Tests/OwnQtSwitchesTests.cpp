#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/DetachedLaunch.h"
#include "Platform/Process/OwnQtSwitches.h"

#include "TestSupport/TestSupport.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Sets a variable for one test and puts back what was there before.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_before = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvironmentVariable()
    {
        if (m_before)
            qputenv(m_name, *m_before);
        else
            qunsetenv(m_name);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_before;
};

QByteArray environmentOfChildProcess()
{
    ChildProcess child(SystemRoot(), QStringLiteral("/usr/bin/env"), {});
    child.start();
    QByteArray output;
    EXPECT_TRUE(child.readOutput(output, QDeadlineTimer(30'000)));
    child.reap();
    return output;
}

QByteArray environmentOfDetachedProgram()
{
    QTemporaryDir folder;
    const QString script = folder.filePath("notes-environment");
    test::writeScript(script, "#!/bin/sh\nenv > \"$0.env\"\ntouch \"$0.done\"\n");
    launchDetached(script, {});
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(script + ".done"); }));
    return test::readFile(script + ".env");
}

} // namespace

// The switches hold in this program; a program it starts, either way, gets
// the rest of its environment but none of them.
TEST(OwnQtSwitches, HoldHereAndReachNoStartedProgram)
{
    // Both switches start out as the user might have set them, to other values.
    const EnvironmentVariable glib("QT_NO_GLIB", "0");
    const EnvironmentVariable jit("QT_ENABLE_REGEXP_JIT", "1");
    const EnvironmentVariable marker("QUILLMERE_TEST_MARKER", "kept");
    // A name that only begins like a switch is not one.
    const EnvironmentVariable longer("QT_NO_GLIB_EXTRA", "kept too");
    OwnQtSwitches::apply();
    EXPECT_EQ(qgetenv("QT_NO_GLIB"), "1");
    EXPECT_EQ(qgetenv("QT_ENABLE_REGEXP_JIT"), "0");

    struct Case {
        const char* name;
        QByteArray (*environment)();
    };
    const Case cases[] = {
        {"a tool read through a pipe", environmentOfChildProcess},
        {"a detached program", environmentOfDetachedProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray environment = '\n' + c.environment();
        EXPECT_TRUE(environment.contains("\nQUILLMERE_TEST_MARKER=kept\n")) << environment.toStdString();
        EXPECT_TRUE(environment.contains("\nQT_NO_GLIB_EXTRA=kept too\n")) << environment.toStdString();
        EXPECT_FALSE(environment.contains("\nQT_NO_GLIB=")) << environment.toStdString();
        EXPECT_FALSE(environment.contains("\nQT_ENABLE_REGEXP_JIT=")) << environment.toStdString();
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
