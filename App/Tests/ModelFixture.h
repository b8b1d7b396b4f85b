/*
 * Builds an AppModel inside a temporary home, together with the loopback notification center and a
 * desktop fake that logs each request as a word in calls. The shared container, settings,
 * autostart entry and bundle all sit under that home, so tests can read back what the model
 * writes. publish writes a snapshot, delivers the recorded notification and waits for the model's
 * reading count to rise. Waiting this way keeps later checks from racing the model's read.
 */
#pragma once

#include "LoopbackNotificationCenter.h"

#include "AppIconArt.h"
#include "AppModel.h"

#include "QuillmereCore/Signal.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillmere::test {

// Records what the model asks of the desktop; a window is open while open is set.
class FakeDesktop final : public Desktop {
public:
    bool hasOpenWindow(const QWindow*) const override { return open; }
    ActivationPolicy activationPolicy() const override { return policy; }
    void setActivationPolicy(ActivationPolicy p) override
    {
        policy = p;
        // Every policy change is logged, even a repeat of the current policy.
        calls << (p == ActivationPolicy::regular ? QStringLiteral("regular") : QStringLiteral("accessory"));
    }
    void activate() override { calls << QStringLiteral("activate"); }
    void setApplicationIcon(const std::optional<QIcon>& icon) override
    {
        // An empty optional means the bundle's own icon.
        if (!icon) {
            calls << QStringLiteral("bundle icon");
            return;
        }
        // Which style's art the icon draws.
        const QImage drawn = icon->pixmap(QSize(64, 64), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const AppIconStyle style : allAppIconStyles) {
            if (drawn == AppIconArt::render(style, 64))
                calls << QStringLiteral("icon drawn ") + rawWord(style);
        }
    }
    void setAppearance(AppAppearance appearance) override { calls << QStringLiteral("look ") + rawWord(appearance); }
    void openSystemPane(SettingsPanel panel) override { calls << QStringLiteral("pane ") + rawWord(panel); }
    bool openFolder(const QString& folder) override
    {
        calls << QStringLiteral("open ") + folder;
        // Opening a folder always reports success.
        return true;
    }

    bool open = false;
    ActivationPolicy policy = ActivationPolicy::regular;
    QStringList calls;
};

// A home of the test's own with the container under it; the bundle sits in
// a build folder unless a test places it elsewhere.
struct ModelFixture {
    // Creates the bundle folder up front; a failure only marks the test failed.
    ModelFixture() { EXPECT_TRUE(QDir().mkpath(bundle)); }

    std::unique_ptr<AppModel> model(const QString& bundlePath = {})
    {
        // Only LANG=C is set, so the model sees a fixed locale rather than the runner's
        // environment.
        QProcessEnvironment locale;
        locale.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        // An empty bundlePath selects the default bundle under the home.
        return std::make_unique<AppModel>(
            SharedContainer(containerRoot),
            AppModel::Surroundings {center, desktop,
                                    AutostartLoginItem(autostartEntry(), QStringLiteral("Quillmere"),
                                                       QStringLiteral("/opt/Quillmere.app/Contents/MacOS/Quillmere")),
                                    UserDefaults(home.filePath(QStringLiteral(".config/app.quillmere.Quillmere.conf"))),
                                    bundlePath.isEmpty() ? bundle : bundlePath, home.path(), locale});
    }
    QString autostartEntry() const { return home.filePath(QStringLiteral(".config/autostart/app.quillmere.Quillmere.desktop")); }
    QString settingsFile() const { return containerRoot + QStringLiteral("/settings.json"); }
    QString snapshotFile() const { return containerRoot + QStringLiteral("/widget-snapshot.json"); }

    // Writes the snapshot as the agent would and signals "recorded"; returns
    // once the model has read it.
    void publish(AppModel& model, const WidgetSnapshot& snapshot)
    {
        // Taking the count before saving means an earlier read cannot satisfy the wait.
        const int before = model.readingCount();
        WidgetSnapshotFile::save(SharedContainer(containerRoot), snapshot);
        center->deliver(notificationName(Signal::recorded));
        // If the model never reads the file, the expectation fails and publish still returns.
        EXPECT_TRUE(waitUntil([&] { return model.readingCount() > before; }));
    }

    QTemporaryDir home;
    QString containerRoot = home.filePath(QStringLiteral("data/group.app.quillmere"));
    QString bundle = home.filePath(QStringLiteral("src/build/Quillmere.app"));
    std::shared_ptr<test::LoopbackNotificationCenter> center = std::make_shared<test::LoopbackNotificationCenter>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
};

inline WidgetSnapshot snapshotAt(std::int64_t ts, int charge)
{
    WidgetSnapshot snapshot;
    snapshot.current.ts = ts;
    snapshot.current.charge = charge;
    // topApps is set to an empty list rather than left absent.
    snapshot.topApps = std::vector<WidgetSnapshot::TopApp> {};
    return snapshot;
}

} // namespace quillmere::test
