#pragma once

#include "QuillmereReports/DashboardCache.h"
#include "QuillmereReports/Reports.h"

#include <QString>
#include <QThreadPool>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

class BatteryStore;
class Database;

// One read transaction of a connection: whatever is read through it while
// it lasts sees the store as it stood at the first read, whatever other
// connections write meanwhile. A write-ahead log lets the agent go on
// writing all the same.
class HistoryReadTransaction {
public:
    // Throws DatabaseError.
    explicit HistoryReadTransaction(Database& database);
    // Ends it unless end() did; an error then is only logged.
    ~HistoryReadTransaction();
    HistoryReadTransaction(const HistoryReadTransaction&) = delete;
    HistoryReadTransaction& operator=(const HistoryReadTransaction&) = delete;

    // Throws DatabaseError.
    void end();

private:
    Database* m_database;
};

// The threads a full dashboard build shares its past days among, the
// builder's own thread and a small pool of the builder's own. Each pool
// thread reads through a connection of its own, which only reads: opened by
// the first build that needs it and kept, dropped after an error so that the
// next build opens it again.
class DashboardBuilderThreads : public DashboardCache::Workers {
public:
    // As many threads as the machine runs at once, up to a few: the days'
    // reads and the builder's own work leave little to gain past that.
    static std::size_t idealCount();

    // threads counts the builder's own; 1 builds everything on it. Opens nothing.
    DashboardBuilderThreads(QString database, std::size_t threads);
    // Waits for the pool's threads to end.
    ~DashboardBuilderThreads() override;

    std::size_t threads() const override { return m_connections.size() + 1; }
    // Each pool thread reads in a transaction of its own, begun before any
    // thread starts work; one that does not see the store at the history
    // generation of reports takes no part.
    void run(const Reports& reports, const std::function<void(const Reports&)>& work) override;

private:
    // A connection's part in one run.
    struct Part {
        std::shared_ptr<BatteryStore>* store = nullptr;
        std::unique_ptr<HistoryReadTransaction> transaction;
        std::optional<Reports> reports;
        std::exception_ptr error;
    };
    // The part of the connection, or none when it sees another generation.
    std::unique_ptr<Part> begin(std::shared_ptr<BatteryStore>& store, const Reports& reports);

    const QString m_database;
    std::vector<std::shared_ptr<BatteryStore>> m_connections; // one per pool thread
    QThreadPool m_pool;
};

} // namespace quillmere
