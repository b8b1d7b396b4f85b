/*
 * Tests SystemNotifications against ScriptedCenter, a NotificationCenter that keeps each
 * registration's name and handler under its token and calls the matching handlers at once when
 * post is called. One test refuses one of the power names and checks that the rest still register
 * and fire. The other checks that destruction cancels every token, in the order tokens() returns
 * them.
 */
#include "SystemNotifications.h"

#include "QuillmereCoreTests/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Accepts every name but the ones it is told to refuse, and posts on request.
class ScriptedCenter final : public NotificationCenter {
public:
    // Names whose registration fails.
    QStringList refused;
    QHash<int, std::pair<QString, Handler>> registered;
    QList<int> cancelled;

    NotifyStatus post(const QString& name) override
    {
        // Calls every handler registered under name, passing it its token.
        for (auto it = registered.cbegin(); it != registered.cend(); ++it)
            if (it->first == name)
                it->second(it.key());
        return NotifyStatus::ok;
    }
    NotifyStatus registerDispatch(const QString& name, int& token, DispatchQueue, Handler handler) override
    {
        if (refused.contains(name))
            return NotifyStatus::failed;
        // Tokens start at 100 and rise with the number of live registrations, so five names get
        // 100 to 104.
        token = 100 + int(registered.size());
        registered.insert(token, {name, std::move(handler)});
        return NotifyStatus::ok;
    }
    NotifyStatus registerCheck(const QString&, int&) override { return NotifyStatus::failed; }
    NotifyStatus getState(int, std::uint64_t&) override { return NotifyStatus::invalidToken; }
    NotifyStatus cancel(int token) override
    {
        cancelled.append(token);
        registered.remove(token);
        return NotifyStatus::ok;
    }
};

} // namespace

TEST(SystemNotifications, ANameThatCannotBeWatchedLeavesTheOthersWorking)
{
    auto center = std::make_shared<ScriptedCenter>();
    center->refused = {QStringLiteral("com.apple.system.powersources.percent")};
    int calls = 0;
    test::LogCapture log;
    SystemNotifications notifications(center, SystemNotifications::power, DispatchQueue::global(), [&] { ++calls; });

    // Four of SystemNotifications::power's five names register; the refused name is logged once
    // and left out.
    EXPECT_EQ(notifications.tokens().size(), 4u);
    EXPECT_EQ(log.messages(), QStringList {QStringLiteral(
                                  "app.quillmere.Quillmere.agent: Could not watch com.apple.system.powersources.percent")});
    // Posting all five names reaches four handlers, because the refused name has none.
    for (const QString& name : SystemNotifications::power)
        center->post(name);
    EXPECT_EQ(calls, 4);
}

TEST(SystemNotifications, ReleasingCancelsEveryRegistration)
{
    auto center = std::make_shared<ScriptedCenter>();
    std::vector<int> tokens;
    {
        SystemNotifications notifications(center, SystemNotifications::power, DispatchQueue::global(), [] {});
        tokens = notifications.tokens();
    }
    // Five names were registered, and each token is cancelled when the object leaves the scope
    // above.
    EXPECT_EQ(tokens.size(), 5u);
    EXPECT_EQ(std::vector<int>(center->cancelled.begin(), center->cancelled.end()), tokens);
    EXPECT_TRUE(center->registered.isEmpty());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
