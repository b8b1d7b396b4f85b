#pragma once

#include "DashboardPages.h"

#include "QuillmereCore/CurrentReading.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace quillmere {

// Builds the dashboard's pages from the history database and the page
// template, one build at a time on a thread of its own. It owns its
// connection to the database: opened by the first build that can open it and
// kept for every later build that does not fail. A build reads one snapshot
// of the store whatever the agent writes meanwhile, and shares the past days
// it has to make among a few threads. Every session and power event is kept from one
// build to the next and brought up to the store by each, and so are the past
// days' reports and scripts and the list of recorded days while nothing they
// were made from has changed; everything else is read afresh by each build.
class DashboardBuilder : public QObject {
    Q_OBJECT

public:
    // What the builder knows of the machine, read once when it is made.
    struct Machine {
        QString macName;
        std::optional<std::int64_t> setupDate; // whole seconds since 1970

        // The Mac's name and the setup date of a fresh system-state reading.
        static Machine read(const SystemRoot& root);
    };

    // The end of one build: the new pages, or the text of the error that
    // stopped it. A failed build gives no pages; the caller keeps its own.
    struct Outcome {
        std::shared_ptr<const DashboardPages> pages;
        QString failure;
    };

    // Touches no database: the first build opens it.
    // The past days of a full build are shared among as many threads as the
    // machine runs at once, up to a few, each pool thread with a connection
    // of its own that only reads.
    DashboardBuilder(QString database, const QString& pageTemplate, Machine machine,
                     std::function<QTimeZone()> timeZone = &QTimeZone::systemTimeZone, QObject* parent = nullptr);
    // The same on threads threads, the builder's own included: 1 builds on it alone.
    DashboardBuilder(QString database, const QString& pageTemplate, Machine machine,
                     std::function<QTimeZone()> timeZone, std::size_t threads, QObject* parent = nullptr);
    // Waits for a build under way to end; its outcome is dropped.
    ~DashboardBuilder() override;

    // One full build for the reading, on the builder's thread; done runs on
    // this object's thread afterwards. Builds asked for while one runs wait
    // their turn. The document's moment is the reading's time, never the clock.
    void build(const CurrentReading& reading, std::function<void(Outcome)> done);

    // JSON bytes made safe to stand inside a page's script: invalid UTF-8
    // becomes U+FFFD (one for each maximal invalid part), every "<" becomes
    // "\u003c"; nothing else changes.
    static QByteArray scriptSafe(const QByteArray& json);
    // The script that dispatches the window event `name` with the JSON as its detail.
    static QByteArray event(const QByteArray& name, const QByteArray& json);
    // event(name, scriptSafe(json)), written straight into the one buffer it
    // returns: a year of day scripts is tens of megabytes.
    static QByteArray safeEvent(const QByteArray& name, std::string_view json);
    // The template with every "__DATA_JSON__" replaced by the data JSON and
    // every quoted "__MAC_NAME__" (quotes included) by the name's JSON string,
    // in one pass over the template alone: text once inserted is never
    // searched again, so a document holding either placeholder stays as it is.
    static QByteArray fill(const QByteArray& pageTemplate, const QByteArray& dataJson, const QByteArray& macNameJson);
    // The Mac's name as a page-safe JSON string, quotes included, "/" written "\/".
    static QByteArray macNameJson(const QString& name);

private:
    class Work;

    QThread m_thread;
    // Lives on m_thread; only touched there, but for its making and its end.
    std::unique_ptr<Work> m_work;
    QObject* m_workContext = nullptr; // on m_thread, where the builds are posted
};

} // namespace quillmere
