/*
 * Tests the feedback path from report to form. FeedbackReport decides whether a message may go and
 * builds the payload and JSON body; FeedbackSender keeps only HTTPS endpoints and posts the body,
 * counting only status 200 as sent; FeedbackViewModel moves through editing, sending, sent and
 * failed on top of the sender. Sends go to the fixture's local HTTPS service: the tests set its
 * status and answer, and hold it to act while a request is open. The service's recorded requests
 * show what actually left.
 */
#include "FeedbackFixture.h"
#include "LoopbackNotificationCenter.h"

#include "Platform/SystemRoot/SystemRoot.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

using Outcome = FeedbackSender::Outcome;
using State = FeedbackViewModel::SendState;

// Suited only to flat objects of string values: a value of any other type makes get throw.
std::map<QString, QString> parsedBody(const QByteArray& body)
{
    std::map<QString, QString> entries;
    const nlohmann::json document = nlohmann::json::parse(body.toStdString());
    for (const auto& [key, value] : document.items())
        entries[QString::fromStdString(key)] = QString::fromStdString(value.get<std::string>());
    return entries;
}

TEST(FeedbackReport, MessageNeedsThreeCharactersAndAnAddressNeedsAnAt)
{
    struct Case { const char* name; QString message; QString email; bool canSend; };
    // Trimming drops blanks, including no-break spaces and U+2028. Length counts what a reader
    // sees as one character, so a letter with combining marks, a toned emoji, a family joined by
    // zero-width joiners, or a flag pair each counts once. An address of blanks counts as none;
    // any other address needs an @, and a@ is enough.
    const Case cases[] = {
        {"empty", QString(), QString(), false},
        {"two letters and trailing blanks", QStringLiteral("ab   \n\n\t"), QString(), false},
        {"three letters between blanks", QStringLiteral("  abc \n"), QString(), true},
        {"two letters between no-break spaces", QStringLiteral("\u00a0ab\u00a0\u2028"), QString(), false},
        {"two letters with combining marks", QStringLiteral("e\u0301a\u0308\u0323"), QString(), false},
        {"three letters with combining marks", QStringLiteral("e\u0301a\u0308\u0323o\u0302"), QString(), true},
        {"two emoji", QStringLiteral("👍🏽🔋"), QString(), false},
        {"three emoji", QStringLiteral("👍🏽🔋⚡"), QString(), true},
        {"two families joined by zero-width joiners", QStringLiteral("👨‍👩‍👧👩‍👩‍👦"), QString(), false},
        {"three families", QStringLiteral("👨‍👩‍👧👩‍👩‍👦👨‍👨‍👧"), QString(), true},
        {"two flags", QStringLiteral("🇸🇦🇬🇧"), QString(), false},
        {"three flags", QStringLiteral("🇸🇦🇬🇧🇪🇬"), QString(), true},
        {"address of blanks only", QStringLiteral("abc"), QStringLiteral("   \n"), true},
        {"one letter and an at", QStringLiteral("abc"), QStringLiteral("a@"), true},
        {"address between blanks", QStringLiteral("abc"), QStringLiteral("  me@example.org  "), true},
        {"address without an at", QStringLiteral("a long enough message"), QStringLiteral("me.example.org"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedbackReport::canSend(c.message, c.email), c.canSend);
    }
}

TEST(FeedbackReport, PayloadCarriesTextsAndDiagnosticsOnlyWhenTicked)
{
    // Shared with the diagnostics closure, so the test can count how often the report is read.
    auto calls = std::make_shared<std::atomic<int>>(0);
    const FeedbackReport::Facts facts = fixedFacts(calls);
    struct Case { const char* name; Language language; bool diagnostics; const char* word; };
    const Case cases[] = {
        {"English with diagnostics", Language::english, true, "en"},
        {"Arabic without", Language::arabic, false, "ar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *calls = 0;
        // Blanks around the message are trimmed, and the empty email goes out as an empty string.
        const FeedbackReport report {QStringLiteral("\n  Health shows 0%  \t"), QString(), c.language, c.diagnostics};
        std::map<QString, QString> expected {
            {"message", "Health shows 0%"},
            {"email", ""},
            {"app", "1.4 (88)"},
            {"mac", "MacBook Pro (14-inch, 2023)"},
            {"macos", "Version 14.5 (Build 23F79)"},
            {"language", c.word},
        };
        // Read for the expected value before asked is taken, so this call is not charged to
        // payload.
        if (c.diagnostics)
            expected["diagnostics"] = *facts.diagnostics();
        const int asked = *calls;
        EXPECT_EQ(report.payload(facts), expected);
        EXPECT_EQ(*calls - asked, c.diagnostics ? 1 : 0) << "the report is read only when it goes";
        EXPECT_EQ(parsedBody(report.body(facts)), expected);
    }

    // A report that cannot be encoded is left out; the rest still goes.
    FeedbackReport::Facts failing = facts;
    // A diagnostics fact that yields nothing drops only its own key, leaving six entries.
    failing.diagnostics = [] { return std::optional<QByteArray>(); };
    const auto payload = FeedbackReport {QStringLiteral("abc"), QString(), Language::english, true}.payload(failing);
    EXPECT_EQ(payload.count(QStringLiteral("diagnostics")), 0u);
    EXPECT_EQ(payload.size(), 6u);
}

TEST(FeedbackReport, DiagnosticsGoAsIndentedJsonWithSortedKeys)
{
    // The sender is built over an empty temporary directory as its system root.
    QTemporaryDir root;
    const FeedbackSender sender =
        FeedbackSender::forMainBundle(SystemRoot(root.path()), std::make_shared<LoopbackNotificationCenter>());
    const std::optional<QByteArray> diagnostics = sender.facts().diagnostics();
    ASSERT_TRUE(diagnostics.has_value());
    EXPECT_TRUE(diagnostics->startsWith("{\n  \"")) << diagnostics->left(40).toStdString();
    // Keys in the order written, to see that it is the sorted one.
    const auto document = nlohmann::ordered_json::parse(diagnostics->toStdString());
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.items())
        keys.push_back(key);
    // More than three keys, so the sort check is not trivially true.
    ASSERT_GT(keys.size(), 3u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // The diagnostics name the same app version as the facts.
    EXPECT_EQ(QString::fromStdString(document["app"].get<std::string>()), sender.facts().appVersion);
}

TEST(FeedbackReport, VersionTextPutsAQuestionMarkForAMissingKey)
{
    // A missing key and a value that is not text both print ?, so the number 88 is rejected rather
    // than converted.
    struct Case { const char* name; QVariantMap info; const char* version; };
    const Case cases[] = {
        {"both", {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "88"}}, "1.4 (88)"},
        {"no build", {{"CFBundleShortVersionString", "1.4"}}, "1.4 (?)"},
        {"build not text", {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", 88}}, "1.4 (?)"},
        {"no information at all", {}, "? (?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedbackReport::appVersion(c.info), QString::fromLatin1(c.version));
    }
}

TEST(FeedbackSender, OnlyAnHttpsAddressIsAnAddress)
{
    struct Case { const char* name; QVariant value; bool kept; };
    const Case cases[] = {
        {"https", QStringLiteral("https://quillmere.app/api/feedback"), true},
        {"plain http", QStringLiteral("http://quillmere.app/api/feedback"), false},
        {"no host", QStringLiteral("https:///api/feedback"), false},
        {"another scheme", QStringLiteral("ftp://quillmere.app/api/feedback"), false},
        {"empty", QString(), false},
        {"not text", QVariant(42), false},
        {"missing", QVariant(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap info;
        // In the missing case, the key is not inserted at all, while the empty case inserts an
        // empty string.
        if (c.value.isValid())
            info.insert(FeedbackSender::addressKey, c.value);
        const std::optional<QUrl> endpoint = FeedbackSender::endpoint(info);
        EXPECT_EQ(endpoint.has_value(), c.kept);
        if (c.kept) {
            // A kept address comes back unchanged as a URL.
            EXPECT_EQ(*endpoint, QUrl(c.value.toString()));
        }
    }
}

TEST(FeedbackSender, OnlyTwoHundredCountsAsSent)
{
    FeedbackService service;
    const FeedbackReport report {QStringLiteral("  It says 0%  "), QStringLiteral("me@example.org"), Language::arabic,
                                 false};
    struct Case { int status; qsizetype answerBytes; Outcome outcome; };
    // 201 and 204 fail here although HTTP counts them as success.
    const Case cases[] = {
        {200, 2, Outcome::sent},    {201, 2, Outcome::failed}, {204, 0, Outcome::failed}, {500, 2, Outcome::failed},
        {0, 0, Outcome::failed}, // the connection closed without an answer
        {200, 200 * 1024, Outcome::sent}, // a wordy answer: the report arrived all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << ", " << c.answerBytes << " bytes");
        service.status = c.status;
        {
            // The server's handler reads answer under the mutex, so it is written under it too.
            QMutexLocker lock(&service.mutex);
            service.answer = QByteArray(c.answerBytes, 'x');
        }
        EXPECT_EQ(service.sender().send(report), c.outcome);
    }

    const auto requests = service.server.requests();
    // Every case sent a request, the status 0 case included.
    ASSERT_EQ(requests.size(), std::size(cases));
    const TestHttpsServer::Request& first = requests.front();
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, "/api/feedback");
    EXPECT_EQ(first.headers.at("content-type"), "application/json");
    // The user agent carries the app version from the fixed facts.
    EXPECT_EQ(first.headers.at("user-agent"), "Quillmere/1.4 (88)");
    // The diagnostics box is not ticked, so no diagnostics key is sent.
    const std::map<QString, QString> expected {
        {"message", "It says 0%"}, {"email", "me@example.org"}, {"app", "1.4 (88)"},
        {"mac", "MacBook Pro (14-inch, 2023)"}, {"macos", "Version 14.5 (Build 23F79)"}, {"language", "ar"},
    };
    EXPECT_EQ(parsedBody(first.body), expected);
}

TEST(FeedbackSender, WithoutAnHttpsAddressNothingLeaves)
{
    FeedbackService service;
    // Also the service's own address in plain HTTP is no address.
    QUrl plain = service.server.url(QStringLiteral("/api/feedback"));
    plain.setScheme(QStringLiteral("http"));
    // Neither a missing address nor the address that endpoint rejected for plain http can be sent
    // to.
    for (const std::optional<QUrl>& endpoint :
         {std::optional<QUrl>(), FeedbackSender::endpoint({{FeedbackSender::addressKey, plain.toString()}})}) {
        const FeedbackSender sender(endpoint, fixedFacts(),
                                    HttpsClient(LogCategory::app, TestHttpsServer::clientConfiguration()));
        EXPECT_EQ(sender.send(FeedbackReport {QStringLiteral("abc"), QString(), Language::english, true}),
                  Outcome::noAddress);
        // Without an address, request builds nothing, even for an empty report.
        EXPECT_FALSE(sender.request(FeedbackReport {}).has_value());
    }
    // Nothing reached the service.
    EXPECT_TRUE(service.server.requests().empty());
}

// Keeps the app model alive for the forms and counts each closeRequested they emit.
struct FormFixture : ModelFixture {
    FormFixture() { appModel = model(); }

    std::unique_ptr<FeedbackViewModel> form(FeedbackSender sender)
    {
        auto view = std::make_unique<FeedbackViewModel>(appModel.get(), std::move(sender));
        QObject::connect(view.get(), &FeedbackViewModel::closeRequested, [this] { ++closes; });
        return view;
    }

    std::unique_ptr<AppModel> appModel;
    int closes = 0;
};

TEST(FeedbackForm, SentShowsTheConfirmationAndDoneEmptiesTheMessageOnly)
{
    FeedbackService service;
    FormFixture fixture;
    auto form = fixture.form(service.sender());
    EXPECT_FALSE(form->sendEnabled());
    EXPECT_TRUE(form->placeholderShown());
    form->setMessage(QStringLiteral("abc"));
    // An address of blanks is allowed and treated as none.
    form->setEmail(QStringLiteral("   "));
    EXPECT_TRUE(form->sendEnabled());
    EXPECT_FALSE(form->placeholderShown());

    // send switches to sending and disables the button before the answer comes.
    form->send();
    EXPECT_EQ(form->state(), State::sending);
    EXPECT_EQ(form->sendTitle(), QStringLiteral("Sending…"));
    EXPECT_FALSE(form->sendEnabled());
    ASSERT_TRUE(waitUntil([&] { return form->state() != State::sending; }, std::chrono::seconds(30)));
    EXPECT_EQ(form->state(), State::sent);
    // With no email given, the confirmation says no reply can come.
    EXPECT_EQ(form->sentText(), QStringLiteral("We’ll read it. You didn’t leave an email, so we can’t reply, but it "
                                               "helps us fix things."));
    // The blank address went out as an empty string.
    EXPECT_EQ(parsedBody(service.server.requests().at(0).body).at(QStringLiteral("email")), QString());

    // done empties only the message; the email and the diagnostics choice stay as set.
    form->setIncludeDiagnostics(false);
    form->done();
    EXPECT_EQ(form->state(), State::editing);
    EXPECT_EQ(form->message(), QString());
    EXPECT_EQ(form->email(), QStringLiteral("   "));
    EXPECT_FALSE(form->includeDiagnostics());
    // done also asks for the window to close once.
    EXPECT_EQ(fixture.closes, 1);
}

TEST(FeedbackForm, AFailureKeepsTheFormAndAnotherPressSendsItAnew)
{
    FeedbackService service;
    service.status = 500;
    FormFixture fixture;
    auto form = fixture.form(service.sender());
    form->setMessage(QStringLiteral("The charge jumps"));
    form->setEmail(QStringLiteral("me@example.org"));
    form->setIncludeDiagnostics(false);
    form->send();
    ASSERT_TRUE(waitUntil([&] { return form->state() == State::failed; }, std::chrono::seconds(30)));
    // A failure keeps everything that was typed or ticked.
    EXPECT_EQ(form->message(), QStringLiteral("The charge jumps"));
    EXPECT_EQ(form->email(), QStringLiteral("me@example.org"));
    EXPECT_FALSE(form->includeDiagnostics());
    EXPECT_TRUE(form->failureText().startsWith(QStringLiteral("Your report was not sent. Check your internet")));
    EXPECT_TRUE(form->sendEnabled());

    service.status = 200;
    // A message edited after a failure is what the next press sends.
    form->setMessage(QStringLiteral("The charge jumps at night"));
    form->send();
    ASSERT_TRUE(waitUntil([&] { return form->state() == State::sent; }, std::chrono::seconds(30)));
    // A successful send clears the earlier failure text.
    EXPECT_EQ(form->failureText(), QString());
    // With an email given, the confirmation promises a reply.
    EXPECT_EQ(form->sentText(), QStringLiteral("We’ll read it and reply to your email."));
    const auto requests = service.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(parsedBody(requests.at(1).body).at(QStringLiteral("message")), QStringLiteral("The charge jumps at night"));
}

TEST(FeedbackForm, WithoutAnAddressItFailsSayingSo)
{
    FormFixture fixture;
    fixture.appModel->update([](Settings& settings) { settings.language = Language::arabic; });
    // No endpoint: the sender gives noAddress, which the form shows as failed.
    auto form = fixture.form(FeedbackSender(std::nullopt, fixedFacts(), HttpsClient(LogCategory::app)));
    form->setMessage(QStringLiteral("abc"));
    form->send();
    ASSERT_TRUE(waitUntil([&] { return form->state() == State::failed; }, std::chrono::seconds(30)));
    // The failure text follows the language set on the model.
    EXPECT_TRUE(form->failureText().startsWith(QStringLiteral("لم يُرسل تقريرك: لا يعرف")));
}

TEST(FeedbackForm, ASendGoesOnWhenTheWindowClosesAndRunsOneAtATime)
{
    FeedbackService service;
    service.hold();
    FormFixture fixture;
    auto form = fixture.form(service.sender());
    form->setMessage(QStringLiteral("first"));
    form->send();
    // This press comes while sending and sends nothing.
    form->send();
    // Cancel asks for the window to close, but the send goes on.
    form->cancel();
    EXPECT_EQ(fixture.closes, 1);
    EXPECT_EQ(form->state(), State::sending) << "closing changes nothing of the send";
    service.release();
    ASSERT_TRUE(waitUntil([&] { return form->state() == State::sent; }, std::chrono::seconds(30)));
    EXPECT_EQ(service.server.requests().size(), 1u) << "a second press while sending sends nothing";

    // Even with the form gone the report arrives.
    service.hold();
    form->setMessage(QStringLiteral("second"));
    form->send();
    // The form is destroyed while its request is held open.
    form.reset();
    service.release();
    // The report still reaches the service after its form is gone.
    ASSERT_TRUE(waitUntil([&] { return service.server.requests().size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(parsedBody(service.server.requests().at(1).body).at(QStringLiteral("message")), QStringLiteral("second"));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
