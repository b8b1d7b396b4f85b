#include "Platform/ProcessMemory/ProcessMemoryFacts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillmere;

TEST(ProcessMemoryFacts, OwnPidIsWhatProcSelfNamesWhenItIsAPid)
{
    struct Case {
        const char* name;
        const char* target;
        bool named; // the link's pid counts, rather than this very process
    };
    const Case cases[] = {
        {"a pid", "4242", true},
        {"a negative number", "-3", false},
        {"zero", "0", false},
        {"no number", "self", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkdir("proc"));
        ASSERT_EQ(::symlink(c.target, QFile::encodeName(root.filePath("proc/self")).constData()), 0);
        EXPECT_EQ(ProcessMemoryFacts(SystemRoot(root.path())).ownPid(), c.named ? 4242 : ::getpid());
    }
}
