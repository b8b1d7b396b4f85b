/*
 * The fakes record what the controller and bridge hand them, so tests can compare exact sequences.
 * The page keeps every script and can be told to fail them, the builder queues each build until
 * the test ends them oldest first, and the analytics client keeps every signal. ControllerFixture
 * ties them into DashboardController::Surroundings over a temporary home that holds the page
 * template. It also keeps the values and pointers tests read after a controller is made. PrintTo
 * lets gtest print a bridge reply in failure messages.
 */
#pragma once

// Stand-ins for what the dashboard's controller and bridge work through: a
// page that records the scripts it runs, a builder whose builds end when the
// test says, an analytics client that records its signals, and background
// items the test sets.

#include "ModelFixture.h"

#include "DashboardBridge.h"
#include "DashboardController.h"

#include "QuillmereHardware/BackgroundItemSource.h"
#include "Telemetry/AnalyticsClient.h"

#include "TestSupport/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace quillmere {

// gtest finds this overload by argument-dependent lookup, which is why it lives in the reply's
// namespace. An error prints alone; a value is wrapped in a one-element array because
// QJsonDocument holds only arrays or objects.
inline void PrintTo(const DashboardBridge::Reply& reply, std::ostream* out)
{
    if (reply.error) {
        *out << "error " << reply.error->toStdString();
        return;
    }
    *out << "value " << QJsonDocument(QJsonArray {reply.value}).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace quillmere

namespace quillmere::test {

class FakeDashboardPage final : public DashboardPage {
public:
    // The script is recorded before any failure is reported, so a failing script is still listed.
    // failed is called synchronously with the text the test set.
    void runScript(const QString& script, ScriptFailed failed) override
    {
        scripts << script;
        if (failure)
            failed(*failure);
    }
    QUrl url() const override { return address; }
    bool isWindowVisible() const override { return visible; }

    QStringList scripts;
    // A page address under the app's own scheme, pointing at the dashboard page.
    QUrl address = QUrl(QStringLiteral("quillmere://app/battery-dashboard.html"));
    bool visible = true;
    std::optional<QString> failure;
};

// Each build waits until the test finishes it.
class FakePageBuilder final : public DashboardPageBuilder {
public:
    // What one request carried: the reading it was built from and the callback that delivers its
    // outcome.
    struct Build {
        CurrentReading reading;
        std::function<void(DashboardBuilder::Outcome)> done;
    };

    void build(const CurrentReading& reading, std::function<void(DashboardBuilder::Outcome)> done) override
    {
        ++started;
        // A build asked for while an earlier one still waits counts as overlapping; the tests
        // expect the controller never to do this.
        if (!waiting.empty())
            ++overlapping;
        waiting.push_back({reading, std::move(done)});
    }

    // Ends the oldest build waiting with pages whose data script names its charge.
    void succeed()
    {
        ASSERT_FALSE(waiting.empty());
        // Removed before done is called, so a follow-up build the controller starts from inside
        // done is queued and not taken out by this call.
        Build build = std::move(waiting.front());
        waiting.pop_front();
        auto pages = std::make_shared<DashboardPages>();
        pages->html = "<html></html>";
        pages->dataScript = "data(" + QByteArray::number(build.reading.charge) + ");\n";
        build.done({pages, {}});
    }
    // Ends the oldest waiting build with no pages and the given error text.
    void fail(const QString& text)
    {
        ASSERT_FALSE(waiting.empty());
        Build build = std::move(waiting.front());
        waiting.pop_front();
        build.done({nullptr, text});
    }

    std::deque<Build> waiting;
    int started = 0;
    int overlapping = 0; // builds asked for while another was waiting
};

class FakeAnalytics final : public AnalyticsClient {
public:
    void start(const AnalyticsConfiguration&) override { started = true; }
    bool isStarted() const override { return started; }
    void send(const QString& name, const SignalParameters& parameters = {}) override
    {
        sent.emplace_back(name, parameters);
    }

    // How many "Page.opened" signals named this page.
    long opened(const QString& page) const
    {
        // Counts only Page.opened signals that carry a page parameter equal to the name. count()
        // is checked first so at() is never called on a signal without one.
        return std::count_if(sent.begin(), sent.end(), [&page](const auto& signal) {
            return signal.first == QLatin1String("Page.opened") && signal.second.count(QStringLiteral("page"))
                && signal.second.at(QStringLiteral("page")) == page;
        });
    }

    // Starts as true, so the controller may send unless a test clears it.
    bool started = true;
    std::vector<std::pair<QString, SignalParameters>> sent;
};

class FakeBackgroundItems final : public BackgroundItemSource {
public:
    std::vector<BackgroundItem> readQuick() const override { return quick; }
    // The full read always yields nothing. set is const, so switched is mutable to record each
    // call as an id and a state.
    std::optional<std::vector<BackgroundItem>> readFull() const override { return std::nullopt; }
    void set(const BackgroundItem& item, bool on) const override { switched.emplace_back(item.id, on); }

    std::vector<BackgroundItem> quick;
    mutable std::vector<std::pair<QString, bool>> switched;
};

// A model with a container, a bundle folder holding the page's template, and
// a controller over both whose builder, page and analytics are fakes.
struct ControllerFixture : ModelFixture {
    // Writes a template whose only content is the data marker, and creates the Applications folder
    // that surroundings() lists.
    ControllerFixture()
    {
        writeFile(assetFolder() + QStringLiteral("/dashboard-template.html"), "<html>__DATA_JSON__</html>");
        EXPECT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Applications"))));
    }

    QString assetFolder() const { return home.filePath(QStringLiteral("bundle/Contents/Resources/Dashboard")); }

    DashboardController::Surroundings surroundings()
    {
        DashboardController::Surroundings made;
        made.assets = assetFolder();
        // Each call records the database path and template text it was given and keeps a raw
        // pointer to the new builder. The controller owns that builder, so builder is valid only
        // while that controller lives.
        made.makeBuilder = [this](const QString& database, const QString& pageTemplate) {
            builderDatabase = database;
            builderTemplate = pageTemplate;
            auto fake = std::make_unique<FakePageBuilder>();
            builder = fake.get();
            return fake;
        };
        made.applicationFolders = {home.filePath(QStringLiteral("Applications"))};
        made.makeBackground = [this](const QString& database) {
            // UTC and a clock fixed at one value make the background service's results independent
            // of when the test runs.
            return std::make_unique<BackgroundItemsService>(backgroundItems, database, QTimeZone::utc(),
                                                            [] { return 1'700'000'000.0; }, home.path());
        };
        made.analytics = analytics;
        // Read at each call, so a test that changes shareUsage changes what the controller sees
        // next.
        made.storedSettings = [this] {
            Settings settings(Language::english);
            settings.shareUsage = shareUsage;
            return settings;
        };
        return made;
    }

    // The controller, with the fake page set when withPage.
    std::unique_ptr<DashboardController> controller(bool withPage = true)
    {
        // Each call makes a new model and stores it in appModel, replacing the one an earlier
        // controller was given.
        appModel = model();
        auto made = std::make_unique<DashboardController>(*appModel, surroundings());
        if (withPage)
            made->setPage(page);
        return made;
    }

    std::unique_ptr<AppModel> appModel;
    // Shared, so the test keeps the page alive while the controller holds it only weakly.
    std::shared_ptr<FakeDashboardPage> page = std::make_shared<FakeDashboardPage>();
    // Set by makeBuilder; stays null until a controller makes its builder.
    FakePageBuilder* builder = nullptr;
    QString builderDatabase;
    QString builderTemplate;
    std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
    std::shared_ptr<FakeBackgroundItems> backgroundItems = std::make_shared<FakeBackgroundItems>();
    bool shareUsage = true;
};

} // namespace quillmere::test
