#pragma once

#include "ModelFixture.h"

#include "FeedbackSender.h"
#include "FeedbackViewModel.h"

#include "Telemetry/Tests/Support/TestHttpsServer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>
#include <memory>

// The feedback form's tests: a model, facts of a fixed computer, and a local
// HTTPS service whose answer the test sets and may hold back.
namespace quillmere::test {

inline FeedbackReport::Facts fixedFacts(std::shared_ptr<std::atomic<int>> diagnosticsCalls = {})
{
    FeedbackReport::Facts facts;
    facts.appVersion = QStringLiteral("1.4 (88)");
    facts.macName = [] { return QStringLiteral("MacBook Pro (14-inch, 2023)"); };
    facts.systemVersion = [] { return QStringLiteral("Version 14.5 (Build 23F79)"); };
    facts.diagnostics = [diagnosticsCalls]() -> std::optional<QByteArray> {
        if (diagnosticsCalls)
            ++*diagnosticsCalls;
        return QByteArrayLiteral("{\n  \"app\" : \"1.4 (88)\",\n  \"date\" : \"2025-06-14T10:00:00Z\"\n}");
    };
    return facts;
}

// Answers every report with `status`; while held, the answer waits until released.
struct FeedbackService {
    FeedbackService()
        : server([this](const TestHttpsServer::Request&) {
            QMutexLocker lock(&mutex);
            while (held)
                released.wait(&mutex);
            return TestHttpsServer::Reply {status, answer};
        })
    {
    }
    ~FeedbackService() { release(); }

    void hold()
    {
        QMutexLocker lock(&mutex);
        held = true;
    }
    void release()
    {
        QMutexLocker lock(&mutex);
        held = false;
        released.wakeAll();
    }

    FeedbackSender sender() const
    {
        return FeedbackSender(server.url(QStringLiteral("/api/feedback")), fixedFacts(),
                              HttpsClient(LogCategory::app, TestHttpsServer::clientConfiguration()));
    }

    std::atomic<int> status {200};
    // Set before a send, read under the mutex.
    QByteArray answer = "{}";
    QMutex mutex;
    QWaitCondition released;
    bool held = false;
    TestHttpsServer server;
};

} // namespace quillmere::test
