#include "DashboardBuilderThreads.h"

#include "AppLog.h"

#include "QuillmereReports/StoredHistory.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace quillmere {

namespace {

// A few threads at most: past that the pool threads wait on each other's
// reads of the one file more than they build.
constexpr int mostBuilderThreads = 4;

// A connection that can only read the store the builder's own connection
// opened and brought to this version. SQLite takes "mode=ro" only from a
// URI, so the path goes into one whole, every special character escaped.
std::shared_ptr<BatteryStore> openForReading(const QString& path)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=ro"));
    return std::make_shared<BatteryStore>(std::make_unique<Database>(uri.toString(QUrl::FullyEncoded)));
}

} // namespace

HistoryReadTransaction::HistoryReadTransaction(Database& database)
    : m_database(&database)
{
    // Deferred: the snapshot is taken at the first read and takes no lock
    // that would keep the agent from writing.
    m_database->execute("BEGIN");
}

HistoryReadTransaction::~HistoryReadTransaction()
{
    if (!m_database)
        return;
    try {
        m_database->execute("ROLLBACK");
    } catch (const std::exception& error) {
        // Nothing was written in it; the connection is dropped by its owner
        // after the error that brought us here.
        qCWarning(appLog(), "Dashboard read transaction not ended: %s", error.what());
    }
}

void HistoryReadTransaction::end()
{
    Database* database = std::exchange(m_database, nullptr);
    database->execute("COMMIT");
}

std::size_t DashboardBuilderThreads::idealCount()
{
    return std::size_t(std::clamp(QThread::idealThreadCount(), 1, mostBuilderThreads));
}

DashboardBuilderThreads::DashboardBuilderThreads(QString database, std::size_t threads)
    : m_database(std::move(database))
    , m_connections(std::max<std::size_t>(threads, 1) - 1)
{
    m_pool.setObjectName(QStringLiteral("dashboard-builder-pool"));
    m_pool.setMaxThreadCount(int(m_connections.size()));
}

DashboardBuilderThreads::~DashboardBuilderThreads()
{
    m_pool.waitForDone();
}

std::unique_ptr<DashboardBuilderThreads::Part> DashboardBuilderThreads::begin(std::shared_ptr<BatteryStore>& store,
                                                                              const Reports& reports)
{
    if (!store)
        store = openForReading(m_database);
    auto part = std::make_unique<Part>();
    part->store = &store;
    part->transaction = std::make_unique<HistoryReadTransaction>(store->database());
    // The first read takes the snapshot: any write of history since the
    // reports' own moved the generation, and then this connection would
    // build days of another history.
    if (store->historyGeneration() != reports.marks()->generation) {
        part->transaction->end();
        return nullptr;
    }
    part->reports.emplace(reports.readingFrom(std::make_shared<StoredHistory>(store)));
    return part;
}

void DashboardBuilderThreads::run(const Reports& reports, const std::function<void(const Reports&)>& work)
{
    // Without marks nothing tells whether another connection sees the same history.
    if (m_connections.empty() || !reports.marks()) {
        work(reports);
        return;
    }
    // Every part begins here, before the caller's thread reads on: the
    // snapshots are taken within moments of each other, and the copies of
    // reports are made while nothing else touches them.
    std::vector<std::unique_ptr<Part>> parts;
    for (std::shared_ptr<BatteryStore>& store : m_connections) {
        try {
            if (std::unique_ptr<Part> part = begin(store, reports))
                parts.push_back(std::move(part));
        } catch (...) {
            store.reset();
            throw;
        }
    }

    QSemaphore ended;
    for (const std::unique_ptr<Part>& part : parts) {
        Part* mine = part.get();
        m_pool.start([mine, &work, &ended] {
            try {
                work(*mine->reports);
            } catch (...) {
                mine->error = std::current_exception();
            }
            ended.release();
        });
    }
    std::exception_ptr error;
    try {
        work(reports);
    } catch (...) {
        error = std::current_exception();
    }
    ended.acquire(int(parts.size()));

    for (const std::unique_ptr<Part>& part : parts) {
        part->reports.reset();
        try {
            if (!part->error) {
                part->transaction->end();
                // The pages the run read are of no use to the next build,
                // which reads other days: the builder keeps no cache of them.
                (*part->store)->database().execute("PRAGMA shrink_memory");
            }
        } catch (...) {
            part->error = std::current_exception();
        }
        if (part->error) {
            // Ended by dropping it with its connection, which the next build opens again.
            part->transaction.reset();
            part->store->reset();
            if (!error)
                error = part->error;
        }
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace quillmere
