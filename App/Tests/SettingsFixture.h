#pragma once

#include "ModelFixture.h"

#include "AppModel.h"
#include "SettingsView.h"
#include "UpdaterControls.h"

#include "Platform/UserNotifications/UserNotificationCenter.h"
#include "QuillmereCore/Signal.h"
#include "TestSupport/TestSupport.h"

#include <QList>

#include <memory>
#include <optional>

// The settings window's tests: a model over a container of its own, an
// updater, a notification centre, an agent and a login item that say what
// the test sets, and the window's view model over all of them.
namespace quillmere::test {

// Notes every use; answers as the test says.
class FakeUpdater final : public UpdaterControls {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    bool automaticallyDownloadsUpdates() const override { return automatic; }
    void setAutomaticallyDownloadsUpdates(bool on) override
    {
        automatic = on;
        writes.append(on);
    }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }

    bool canCheck = true;
    int checks = 0;
    bool automatic = false;
    QList<bool> writes;
    std::optional<QDateTime> lastCheck;
};

// Answers the permission it holds at once, and counts the readings.
class FakePermission final : public UserNotificationCenter {
public:
    void requestAuthorization(AuthorizationHandler handler) override
    {
        handler(status == AuthorizationStatus::authorized, std::nullopt);
    }
    void getAuthorizationStatus(StatusHandler handler) override
    {
        ++reads;
        handler(status);
    }
    void add(const UserNotificationRequest&, AddHandler handler) override { handler(std::nullopt); }

    AuthorizationStatus status = AuthorizationStatus::authorized;
    int reads = 0;
};

struct SettingsFixture : ModelFixture {
    explicit SettingsFixture(Language language = Language::english)
    {
        appModel = model();
        if (language != Language::english)
            appModel->update([language](Settings& s) { s.language = language; });
        center->clear();
        view = std::make_unique<SettingsView>(*appModel, surroundings());
    }

    SettingsView::Surroundings surroundings()
    {
        SettingsView::Surroundings s;
        s.updater = &updater;
        s.userNotifications = permission;
        s.agentStatus = [this] {
            ++agentReads;
            return agent;
        };
        s.loginItemStatus = [this] { return loginItem; };
        s.info = {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")},
                  {QStringLiteral("CFBundleVersion"), QStringLiteral("212")}};
        s.timeZone = QTimeZone::utc();
        return s;
    }

    // Each save posts "settings-changed" once.
    int saves() const { return center->posted().count(notificationName(Signal::settingsChanged)); }
    int refreshes() const { return center->posted().count(notificationName(Signal::refresh)); }
    nlohmann::json savedFile() const { return nlohmann::json::parse(readFile(settingsFile()).toStdString()); }

    FakeUpdater updater;
    std::shared_ptr<FakePermission> permission = std::make_shared<FakePermission>();
    ServiceStatus agent = ServiceStatus::enabled;
    int agentReads = 0;
    ServiceStatus loginItem = ServiceStatus::notRegistered;
    std::unique_ptr<AppModel> appModel;
    std::unique_ptr<SettingsView> view;
};

} // namespace quillmere::test
