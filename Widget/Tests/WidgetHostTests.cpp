/*
 * Runs WidgetHost in the test process, with a real clock, a Provider and a temporary container. It
 * checks that each window's view moves on to the next timeline entry when that entry's date
 * arrives, and that starting the host stamps the timeline. It also checks that placements, their
 * families and their removal persist into a new host, and that a saved position off every screen
 * is brought back onto one. The last test feeds malformed or partly valid files to
 * WidgetPlacements::load and counts what it keeps.
 */
#include "Provider.h"
#include "WidgetFixture.h"
#include "WidgetHost.h"
#include "WidgetPlacements.h"

#include "QuillmereCore/SystemClock.h"
#include "TestSupport/TestSupport.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The same SharedContainer value goes to the host and to the Provider's container function, so
// both use one folder. The system clock makes entry changes happen in real time.
WidgetHost::Surroundings hostOf(const test::WidgetContainer& container, const test::LiveBattery& battery)
{
    const SharedContainer shared = container.container();
    return {shared, Provider({[shared] { return shared; }, battery.root(), systemClockSeconds}), systemClockSeconds};
}

} // namespace

TEST(WidgetHost, ShowsEachEntryFromItsDate)
{
    test::WidgetContainer container;
    const test::LiveBattery battery(std::nullopt);
    // The reading turns delayed two to three seconds from now: the second entry's date.
    const std::int64_t now = std::int64_t(systemClockSeconds());
    // The reading time is set so the delayed moment falls three clock seconds after now. Since now
    // is truncated to whole seconds, that is two to three real seconds ahead, within the 5 s wait
    // below.
    container.publish(test::widgetSnapshot(now + 2 - 150 - 1800));
    WidgetHost host(hostOf(container, battery));
    host.start(WidgetFamily::systemSmall);

    ASSERT_TRUE(host.timeline());
    ASSERT_EQ(host.timeline()->entries.size(), 2u);
    ASSERT_EQ(host.windows().size(), 1u);
    const BatteryWidgetView* view = host.windows().front()->view();
    EXPECT_EQ(view->entry(), host.timeline()->entries[0]);
    EXPECT_FALSE(view->delayed());
    // The view switches to the second entry on its own at that entry's date, with no new timeline.
    ASSERT_TRUE(test::waitUntil([view] { return view->delayed(); }, std::chrono::seconds(5)));
    EXPECT_EQ(view->entry(), host.timeline()->entries[1]);
    EXPECT_TRUE(container.stamped());
}

TEST(WidgetHost, PlacementsAndTheirSizesAreRemembered)
{
    test::WidgetContainer container;
    const test::LiveBattery battery(std::nullopt);
    QString placed;
    {
        WidgetHost host(hostOf(container, battery));
        host.start(WidgetFamily::systemSmall);
        // place adds a second widget next to the one start made; both are saved at once.
        host.place(WidgetFamily::systemSmall);
        const QList<WidgetConfiguration> widgets = host.configurations();
        ASSERT_EQ(widgets.size(), 2);
        const std::vector<WidgetPlacement> saved = WidgetPlacements::load(container.container());
        ASSERT_EQ(saved.size(), 2u);
        placed = saved[1].id;
        // Changing the family resizes that window to widgetSize of the new family and saves it.
        host.setFamily(placed, WidgetFamily::systemMedium);
        EXPECT_EQ(host.windows()[1]->size(), widgetSize(WidgetFamily::systemMedium));
        // Removing the first placement leaves one saved. The host is destroyed when this block
        // ends, before a new host loads the file.
        host.remove(saved[0].id);
    }
    WidgetHost again(hostOf(container, battery));
    again.start(WidgetFamily::systemSmall);
    // Start's small family is not added because a saved placement exists, so only the medium one
    // is shown.
    EXPECT_EQ(again.configurations(),
              (QList<WidgetConfiguration> {{QStringLiteral("Quillmere"), QStringLiteral("medium")}}));
    const std::vector<WidgetPlacement> saved = WidgetPlacements::load(container.container());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, placed);
    EXPECT_EQ(saved[0].family, WidgetFamily::systemMedium);
}

TEST(WidgetHost, AWidgetPlacedOffEveryScreenComesBackOnOne)
{
    test::WidgetContainer container;
    const test::LiveBattery battery(std::nullopt);
    test::writeFile(WidgetPlacements::path(container.container()),
                    "[{\"id\": \"gone\", \"family\": \"small\", \"x\": -50000, \"y\": -50000},"
                    " {\"id\": \"here\", \"family\": \"small\", \"x\": 300, \"y\": 200}]");
    WidgetHost host(hostOf(container, battery));
    host.start(WidgetFamily::systemMedium);
    ASSERT_EQ(host.windows().size(), 2u);
    // A point just inside the window's top-left corner must lie on some screen, so the -50000
    // position was moved.
    EXPECT_NE(QGuiApplication::screenAt(host.windows()[0]->position() + QPoint(1, 1)), nullptr);
    // A position already on a screen is kept exactly.
    EXPECT_EQ(host.windows()[1]->position(), QPoint(300, 200));
    // Saved places are shown, not a new widget of the asked size.
    EXPECT_EQ(host.configurations(), (QList<WidgetConfiguration> {{QStringLiteral("Quillmere"), QStringLiteral("small")},
                                                                  {QStringLiteral("Quillmere"), QStringLiteral("small")}}));
}

// Unreadable JSON or a non-array counts as no placements. An entry with an unknown family is
// skipped, one without a position is kept, and a repeated id is kept only once.
TEST(WidgetPlacements, AFileThatHoldsNoPlacementsCountsAsNone)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::size_t placements;
    };
    const Case cases[] = {
        {"not JSON", "[{", 0},
        {"not a list", "{\"id\": \"a\", \"family\": \"small\"}", 0},
        {"an unknown size is skipped", "[{\"id\": \"a\", \"family\": \"large\"}, {\"id\": \"b\", \"family\": \"small\"}]", 1},
        {"no position", "[{\"id\": \"a\", \"family\": \"medium\"}]", 1},
        {"an id twice", "[{\"id\": \"a\", \"family\": \"medium\"}, {\"id\": \"a\", \"family\": \"small\"}]", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WidgetContainer container;
        test::writeFile(WidgetPlacements::path(container.container()), c.file);
        EXPECT_EQ(WidgetPlacements::load(container.container()).size(), c.placements);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
