/*
 * Drives StatusItemController on a private D-Bus where a fake tray watcher accepts the item's
 * registration, then reads the item back as a tray would: properties through
 * org.freedesktop.DBus.Properties, change signals through a counter, and clicks through Activate.
 * TrayFixture builds the model, the live figures with a manually driven timer and the controller,
 * and waits for the single registration; publish and update push a snapshot or a settings change
 * and then let queued bus traffic run. Tests cover the picture, title and labels, when redraws
 * happen, the popup opening and closing together with the live timer, and leaving and rejoining
 * the tray. The lookFor and PopoverWindow::placement helpers are checked without a bus.
 */
#include "LiveFakes.h"
#include "ModelFixture.h"

#include "MenuBarIcon.h"
#include "StatusItemController.h"

#include "TestSupport/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::ModelFixture;

namespace {

// The desktop's tray, as far as the item meets it: takes the items that
// register and lets them go when their name leaves the bus.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    // Registers this object and the watcher's well-known name on the connection, so an item
    // created afterwards on the same bus can find it.
    explicit FakeStatusNotifierWatcher(QDBusConnection bus)
        : m_bus(std::move(bus))
        , m_gone(QString(), m_bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        EXPECT_TRUE(m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                         QDBusConnection::ExportScriptableSlots));
        EXPECT_TRUE(m_bus.registerService(StatusNotifierItem::watcherService));
        // When an item's name leaves the bus it is dropped from items, as a tray drops a vanished
        // item.
        connect(&m_gone, &QDBusServiceWatcher::serviceUnregistered, this,
                [this](const QString& service) { items.removeAll(service); });
    }

    QStringList items;
    // Never decreases, so a second registration shows even after the first item has left.
    int registrations = 0;

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service)
    {
        ++registrations;
        items.append(service);
        m_gone.addWatchedService(service);
    }

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_gone;
};

// Counts the item's announcements that it was drawn anew.
class RedrawCounter : public QObject {
    Q_OBJECT
public:
    int icons = 0;
    int titles = 0;
    int toolTips = 0;
public slots:
    void newIcon() { ++icons; }
    void newTitle() { ++titles; }
    void newToolTip() { ++toolTips; }
};

// A model, the controller on a private bus with its tray, and a reader of
// what the tray sees.
struct TrayFixture {
    TrayFixture()
    {
        model = models.model();
        // The timer is handed to MenuLive, which owns it; the raw pointer stays valid only while
        // controller lives.
        auto ownTimer = std::make_unique<test::ManualLiveTimer>();
        timer = ownTimer.get();
        // One default reading is queued so opening the popup has a reading to apply.
        source->readings = {BatteryReading()};
        // Built in the constructor body, after the watcher member already owns its name, so the
        // item can register; the constructor then waits for that registration.
        controller = std::make_unique<StatusItemController>(
            *model, std::make_unique<MenuLive>(*model, source, std::move(ownTimer)), bus.connect());
        EXPECT_TRUE(waitForItem());
    }

    bool waitForItem()
    {
        return test::waitUntil([&] { return watcher.items.size() == 1; });
    }
    // Empty when no item is registered, since value(0) on an empty list gives a default string.
    QString service() const { return watcher.items.value(0); }

    QVariant property(const char* name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(service(), StatusNotifierItem::objectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
        // Blocks up to five seconds while still processing events, because the item answering
        // lives in this same process.
        const QDBusMessage reply = reader.call(get, QDBus::BlockWithGui, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Get returns the value wrapped in a D-Bus variant; this unwraps it to the property's own
        // value.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QList<QImage> pictures()
    {
        QList<QImage> images;
        // IconPixmap arrives as a list of pixmaps, each turned back into an image for comparison
        // with menuBarPictures.
        for (const StatusNotifierPixmap& pixmap :
             qdbus_cast<StatusNotifierPixmaps>(property("IconPixmap").value<QDBusArgument>()))
            images.append(pixmap.toImage());
        return images;
    }
    QString title() { return property("Title").toString(); }
    QString label() { return property("XAyatanaLabel").toString(); }
    QString accessibleLabel()
    {
        return qdbus_cast<StatusNotifierToolTip>(property("ToolTip").value<QDBusArgument>()).title;
    }
    void click()
    {
        QDBusMessage activate = QDBusMessage::createMethodCall(
            service(), StatusNotifierItem::objectPath, QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"));
        activate << 100 << 30;
        reader.call(activate, QDBus::BlockWithGui, 5000);
    }
    void countRedraws()
    {
        // Subscribes to the item's three change signals so redraws counts each announcement; the
        // names must match the signals the item emits.
        for (const auto& [signal, slot] : {std::pair {"NewIcon", SLOT(newIcon())}, {"NewTitle", SLOT(newTitle())},
                                          {"NewToolTip", SLOT(newToolTip())}})
            EXPECT_TRUE(reader.connect(service(), StatusNotifierItem::objectPath,
                                       QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(signal),
                                       &redraws, slot));
    }
    void publish(int charge, bool plugged = false)
    {
        WidgetSnapshot snapshot = test::snapshotAt(1000 + charge, charge);
        snapshot.current.plugged = plugged;
        models.publish(*model, snapshot);
        // A fixed 50 ms lets the model's delivery and the item's signals and property changes be
        // processed before a test reads them.
        test::processEventsFor(std::chrono::milliseconds(50));
    }
    void update(const std::function<void(Settings&)>& edit)
    {
        model->update(edit);
        test::processEventsFor(std::chrono::milliseconds(50));
    }

    // Members are built in this order: the bus, then the watcher on it, so the controller made in
    // the constructor finds a tray; destruction runs in reverse, so the controller goes before the
    // watcher and the bus.
    test::PrivateBus bus;
    FakeStatusNotifierWatcher watcher {bus.connect()};
    QDBusConnection reader = bus.connect();
    RedrawCounter redraws;
    ModelFixture models;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<test::QueuedBatterySource> source = std::make_shared<test::QueuedBatterySource>();
    test::ManualLiveTimer* timer = nullptr;
    std::unique_ptr<StatusItemController> controller;
};

// One image per ratio the controller draws, in the same order, converted to ARGB32 so it matches
// the format of the images read back from the bus.
QList<QImage> menuBarPictures(int charge, PowerMode mode)
{
    QList<QImage> pictures;
    for (const qreal ratio : StatusItemController::pictureRatios)
        pictures.append(MenuBarIcon::image(charge, mode, ratio).convertToFormat(QImage::Format_ARGB32));
    return pictures;
}

} // namespace

TEST(StatusItemController, TheItemShowsTheSnapshotAsTheLookSettingsSay)
{
    TrayFixture tray;
    ASSERT_EQ(tray.watcher.items.size(), 1);
    EXPECT_TRUE(tray.service().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));

    // No snapshot yet: the empty battery, no title and no label, whatever the look.
    tray.update([](Settings& s) { s.setMenuBarPercent(true); });
    // Even with the percentage on, only the picture for zero charge is shown before any snapshot
    // arrives.
    EXPECT_EQ(tray.pictures(), menuBarPictures(0, PowerMode::onBattery));
    EXPECT_EQ(tray.title(), QString());
    EXPECT_EQ(tray.label(), QString());
    EXPECT_EQ(tray.accessibleLabel(), QString());

    tray.publish(85);
    struct Case {
        const char* name;
        bool battery;
        bool percent;
        bool picture;
        QString title;
    };
    // With both on the title is "85% " with a trailing space; with percent alone it has none; with
    // battery alone it is empty, and the label always equals the title.
    const Case cases[] = {
        {"both", true, true, true, QStringLiteral("85% ")},
        {"percent only", false, true, false, QStringLiteral("85%")},
        {"battery only", true, false, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tray.update([&](Settings& s) {
            s.setMenuBarBattery(c.battery);
            s.setMenuBarPercent(c.percent);
        });
        EXPECT_EQ(tray.pictures(), c.picture ? menuBarPictures(85, PowerMode::onBattery) : QList<QImage>());
        EXPECT_EQ(tray.title(), c.title);
        EXPECT_EQ(tray.label(), c.title);
        // The accessible label reads name and charge whatever the look.
        EXPECT_EQ(tray.accessibleLabel(), QStringLiteral("Quillmere 85%"));
    }

    // On the adapter the picture is the one for charging.
    tray.publish(86, true);
    // Plugged in but not charging draws the notCharging picture at the new charge.
    EXPECT_EQ(tray.pictures(), menuBarPictures(86, PowerMode::notCharging));
}

TEST(StatusItemController, TheLanguageReachesTheLabelWithTheNextSnapshot)
{
    TrayFixture tray;
    tray.publish(85);
    tray.countRedraws();
    tray.update([](Settings& s) { s.language = Language::arabic; });
    // A language change alone announces no new tool tip; the label stays as it was until a
    // snapshot comes.
    EXPECT_EQ(tray.redraws.toolTips, 0);
    EXPECT_EQ(tray.accessibleLabel(), QStringLiteral("Quillmere 85%"));

    // The name reads the same in Arabic, with Latin digits.
    tray.publish(84);
    // The next snapshot redraws the tool tip once, now built from the Arabic strings.
    EXPECT_EQ(tray.redraws.toolTips, 1);
    EXPECT_EQ(tray.accessibleLabel(), Strings(Language::arabic)(QStringLiteral("title")) + QStringLiteral(" 84%"));
    // Both expectations hold together only because the Arabic title string equals the English one.
    EXPECT_EQ(tray.accessibleLabel(), QStringLiteral("Quillmere 84%"));
}

TEST(StatusItemController, BothLookSettingsOffShowNeitherPictureNorTitle)
{
    WidgetSnapshot snapshot = test::snapshotAt(1000, 85);
    const StatusItemController::Look look =
        StatusItemController::lookFor(snapshot, false, false, Strings(Language::english), 1);
    // With neither battery nor percent there is no picture and an empty title, yet the accessible
    // label still carries name and charge.
    EXPECT_FALSE(look.picture);
    EXPECT_EQ(look.title, QString());
    EXPECT_EQ(look.label, QStringLiteral("Quillmere 85%"));
}

TEST(StatusItemController, EqualDeliveriesDrawNothingAndMakeNoSecondItem)
{
    TrayFixture tray;
    tray.publish(85);
    tray.countRedraws();
    // Another setting changes: the look and the placement are delivered again, unchanged.
    tray.update([](Settings& s) { s.nightAlert = false; });
    tray.update([](Settings& s) { s.setLowBatteryThreshold(30); });
    EXPECT_EQ(tray.redraws.icons, 0);
    EXPECT_EQ(tray.redraws.titles, 0);
    // The item was never registered a second time.
    EXPECT_EQ(tray.watcher.registrations, 1);

    // A changed look draws once.
    tray.update([](Settings& s) { s.setMenuBarPercent(true); });
    EXPECT_TRUE(test::waitUntil([&] { return tray.redraws.icons == 1; }));
    // Extra time to catch a late second redraw after the first.
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(tray.redraws.icons, 1);
}

TEST(StatusItemController, AClickOpensAndClosesThePopupAndTheLiveFiguresRunOnlyWhileItIsOpen)
{
    TrayFixture tray;
    tray.publish(85);
    // The live timer runs only while the popup is open.
    EXPECT_FALSE(tray.timer->isActive());
    tray.click();
    ASSERT_TRUE(test::waitUntil([&] { return tray.controller->popover().isShown(); }));
    EXPECT_TRUE(tray.controller->popover().isVisible());
    EXPECT_TRUE(tray.timer->isActive());
    // The first reading was applied before the popup showed.
    EXPECT_EQ(tray.controller->live().charge(), 0);

    tray.click();
    ASSERT_TRUE(test::waitUntil([&] { return !tray.controller->popover().isShown(); }));
    EXPECT_FALSE(tray.controller->popover().isVisible());
    EXPECT_FALSE(tray.timer->isActive());
    // Closing clears the live charge as well as stopping the timer.
    EXPECT_FALSE(tray.controller->live().charge());

    // Closed from inside (the content's close action or Escape): stopped as well.
    tray.click();
    ASSERT_TRUE(test::waitUntil([&] { return tray.controller->popover().isShown(); }));
    // performClose stops the timer and clears the charge at once; no wait is needed.
    tray.controller->popover().performClose();
    EXPECT_FALSE(tray.timer->isActive());
    EXPECT_FALSE(tray.controller->live().charge());
}

// The click on the item that takes the focus from the open popup closes it;
// it does not open it again.
TEST(StatusItemController, TheClickThatTookTheFocusDoesNotReopen)
{
    TrayFixture tray;
    tray.publish(85);
    tray.click();
    PopoverWindow& popup = tray.controller->popover();
    // Waits until the popup actually has the focus, so losing it is what closes it.
    ASSERT_TRUE(test::waitUntil([&] { return popup.isActive(); }));

    QWindow elsewhere;
    elsewhere.show();
    elsewhere.requestActivate();
    // Another window taking the focus hides the popup and stops the timer.
    ASSERT_TRUE(test::waitUntil([&] { return !popup.isShown(); }));
    EXPECT_FALSE(tray.timer->isActive());
    // The click that follows must leave the popup closed and the timer stopped.
    tray.click();
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(popup.isShown());
    EXPECT_FALSE(tray.timer->isActive());
}

TEST(StatusItemController, LeavingTheTrayClosesThePopupAndRemovesTheItem)
{
    TrayFixture tray;
    tray.publish(85);
    const QString first = tray.service();
    tray.click();
    ASSERT_TRUE(test::waitUntil([&] { return tray.controller->popover().isShown(); }));

    // Leaving the tray closes the popup and drops the item synchronously, before any event
    // processing.
    tray.update([](Settings& s) { s.setShowInMenuBar(false); });
    EXPECT_FALSE(tray.controller->popover().isShown());
    EXPECT_FALSE(tray.controller->popover().isVisible());
    EXPECT_FALSE(tray.timer->isActive());
    EXPECT_FALSE(tray.controller->live().charge());
    EXPECT_FALSE(tray.controller->item());
    EXPECT_TRUE(test::waitUntil([&] { return tray.watcher.items.isEmpty(); }));
    // The item's bus name was released, not only dropped from the watcher's list.
    EXPECT_FALSE(tray.reader.interface()->isServiceRegistered(first).value());

    // Back in the tray: a new item, drawn at once from the snapshot.
    tray.update([](Settings& s) { s.setShowInMenuBar(true); });
    ASSERT_TRUE(tray.waitForItem());
    // The new item registers under a different bus name.
    EXPECT_NE(tray.service(), first);
    EXPECT_EQ(tray.pictures(), menuBarPictures(85, PowerMode::onBattery));
    EXPECT_EQ(tray.accessibleLabel(), QStringLiteral("Quillmere 85%"));
}

TEST(StatusItemController, ThePopupOpensInsideTheAvailableArea)
{
    const QRect area(0, 0, 1280, 770); // a panel along the bottom
    struct Case {
        QPoint click;
        QPoint placed;
    };
    // With a 340 by 400 popup in a 1280 by 770 area: a click at x 1270 is pulled left to 1280 −
    // 340 = 940; a click at y 790 is lifted to 770 − 400 = 370; negative coordinates clamp to 0,
    // 0.
    const Case cases[] = {
        {{100, 30}, {100, 30}},
        {{1270, 20}, {940, 20}},
        {{600, 790}, {600, 370}},
        {{-20, -5}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopoverWindow::placement(c.click, QSize(340, 400), area), c.placed);
}

// The popup as it opens, in both languages, for a reviewer to look at.
TEST(StatusItemController, ThePopupsPictures)
{
    // Pictures are saved next to the test binary.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Language language : {Language::english, Language::arabic}) {
        SCOPED_TRACE(rawWord(language).toStdString());
        TrayFixture tray;
        tray.update([&](Settings& s) { s.language = language; });
        tray.publish(85);
        PopoverWindow& popup = tray.controller->popover();
        bool drawn = false;
        // Waits for the first swapped frame so the grab shows drawn content.
        QObject::connect(&popup, &QQuickWindow::frameSwapped, [&] { drawn = true; });
        tray.click();
        ASSERT_TRUE(test::waitUntil([&] { return drawn; }));
        const QImage picture = popup.grabWindow();
        ASSERT_FALSE(picture.isNull());
        // The grab is in device pixels: the window's size times its device pixel ratio.
        EXPECT_EQ(picture.size(), popup.size() * popup.devicePixelRatio());
        EXPECT_GE(popup.width(), 300);
        const QString path = folder + QStringLiteral("/popover-") + rawWord(language) + QStringLiteral(".png");
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace

#include "StatusItemControllerTests.moc"
