#pragma once

#include "ModelFixture.h"

#include "Platform/Process/LaunchError.h"
#include "Platform/UserNotifications/UserNotificationCenter.h"
#include "WelcomeViewModel.h"
#include "WidgetHostProgram.h"

#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

// The welcome flow's tests: a model over a container of the test's own, and
// the services the flow reads as fakes the test sets.
namespace quillmere::test {

// Answers every request later, as the desktop's service does: granted while
// `running` is set, and asking starts a service that can be started.
class FakeUserNotificationCenter final : public UserNotificationCenter {
public:
    void requestAuthorization(AuthorizationHandler handler) override
    {
        ++requests;
        running = running || startable;
        const bool granted = running;
        QTimer::singleShot(0, [handler = std::move(handler), granted] {
            handler(granted, granted ? std::nullopt : std::optional<QString>(QStringLiteral("no service")));
        });
    }
    void add(const UserNotificationRequest&, AddHandler handler) override { handler(std::nullopt); }
    void getAuthorizationStatus(StatusHandler handler) override
    {
        handler(running ? AuthorizationStatus::authorized : AuthorizationStatus::notDetermined);
    }

    bool running = false;
    bool startable = false;
    int requests = 0;
};

class FakeWidgetHostProgram final : public WidgetHostProgram {
public:
    bool installed() const override { return present; }
    bool isRunning() const override { return running; }
    void start() override
    {
        ++starts;
        if (!startable)
            throw LaunchError(QStringLiteral("/opt/Quillmere.app/Contents/MacOS/QuillmereWidgetHost"), EACCES);
        running = true;
    }

    bool present = true;
    bool running = false;
    bool startable = true;
    int starts = 0;
};

struct WelcomeFixture : ModelFixture {
    WelcomeFixture() { appModel = model(); }

    WelcomeViewModel::Surroundings surroundings(std::chrono::milliseconds poll = std::chrono::milliseconds(2000))
    {
        WelcomeViewModel::Surroundings s;
        s.agentStatus = [this](QObject* context, std::function<void(ServiceStatus)> done) {
            ++agentReads;
            if (agentAnswersLater)
                agentQuestions.emplace_back(context, std::move(done));
            else
                done(agent);
        };
        s.notificationServiceRunning = [this] { return notifications->running; };
        s.notifications = notifications;
        s.widgetHost = widgetHost;
        s.openLoginItems = [this] { opened << QStringLiteral("login items"); };
        s.openNotificationSettings = [this] { opened << QStringLiteral("notifications"); };
        s.timeZone = QTimeZone(QByteArrayLiteral("UTC"));
        s.pollInterval = poll;
        return s;
    }

    std::unique_ptr<WelcomeViewModel> view(std::chrono::milliseconds poll = std::chrono::milliseconds(2000))
    {
        return std::make_unique<WelcomeViewModel>(appModel.get(), surroundings(poll));
    }

    // Answers the readings of the agent's status that wait, with agent as it is now.
    void answerAgent()
    {
        for (auto& [context, done] : std::exchange(agentQuestions, {})) {
            if (context)
                done(agent);
        }
    }

    void setLanguage(Language language)
    {
        appModel->update([language](Settings& settings) { settings.language = language; });
    }

    ServiceStatus agent = ServiceStatus::enabled;
    int agentReads = 0;
    // The manager answers only at answerAgent(), as a slow one would.
    bool agentAnswersLater = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void(ServiceStatus)>>> agentQuestions;
    std::shared_ptr<FakeUserNotificationCenter> notifications = std::make_shared<FakeUserNotificationCenter>();
    std::shared_ptr<FakeWidgetHostProgram> widgetHost = std::make_shared<FakeWidgetHostProgram>();
    QStringList opened;
    std::unique_ptr<AppModel> appModel;
};

} // namespace quillmere::test
