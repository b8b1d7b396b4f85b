/*
 * Checks the agent's logging category: its fixed name, debug output off by default with info and
 * warning on, and a Qt filter rule that turns debug on for that one category only.
 */
#include "QuillmereCore/Logger.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(Logger, LeavesOutDebugLinesUntilARuleAsksForThem)
{
    const QLoggingCategory& agent = Logger::quillmere(LogCategory::agent);
    EXPECT_STREQ(agent.categoryName(), "app.quillmere.Quillmere.agent");
    EXPECT_FALSE(agent.isDebugEnabled());
    EXPECT_TRUE(agent.isInfoEnabled());
    EXPECT_TRUE(agent.isWarningEnabled());

    QLoggingCategory::setFilterRules(QStringLiteral("app.quillmere.Quillmere.agent.debug=true"));
    EXPECT_TRUE(agent.isDebugEnabled());
    EXPECT_FALSE(Logger::quillmere(LogCategory::recording).isDebugEnabled());
    // Filter rules apply to the whole process, so the test clears them again, after which debug is
    // off once more.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(agent.isDebugEnabled());
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
