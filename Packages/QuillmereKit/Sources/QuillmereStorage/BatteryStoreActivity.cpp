// The store's app sweeps and samples, app paths, power events and health checks.
#include "QuillmereStorage/BatteryStore.h"

#include "QuillmereHardware/DecimalRounding.h"
#include "QuillmereStorage/StoreStatements.h"
#include "QuillmereStorage/StoredRecords.h"

#include <map>
#include <string>

namespace quillmere {
namespace {

// Stored figures keep one decimal, halves away from zero.
double storedFigure(double value)
{
    // Keeps one decimal, so for example 12.34 is stored as 12.3.
    return roundedTo(value, 10);
}

// An absent value passes through as absent; a present one is rounded as above.
std::optional<double> storedFigure(const std::optional<double>& value)
{
    return value ? std::optional(storedFigure(*value)) : std::nullopt;
}

// Tiny apps would fill the samples table without telling anything.
bool worthASample(const AppUsage& usage)
{
    // An app is kept when any one of its three figures reaches 0.1. For example, cpu 0.05, energy
    // 0.02 and gpu 0 is dropped, while gpu 0.1 alone keeps it.
    return usage.cpu >= 0.1 || usage.energy >= 0.1 || usage.gpu >= 0.1;
}

} // namespace

std::optional<std::int64_t> BatteryStore::latestSweepTime()
{
    // queryFirst yields an optional of an optional: the outer is empty when there is no row, and
    // the inner is empty when the first column is NULL. value_or flattens both cases to nothing.
    return m_database->queryFirst(StoreSQL::latestSweep, {}, [](const Row& row) { return row.optionalInt(0); })
        .value_or(std::nullopt);
}

std::optional<std::int64_t> BatteryStore::firstSweepTime()
{
    return m_database->queryFirst(StoreSQL::firstSweep, {}, [](const Row& row) { return row.optionalInt(0); })
        .value_or(std::nullopt);
}

void BatteryStore::saveSweep(const AppSweep& sweep)
{
    // The totals add up every app, including those worthASample leaves out. For example, apps at
    // cpu 0.04, 0.04 and 3.0 store a total of 3.08, rounded to 3.1, while only the third app gets
    // a sample row.
    double cpu = 0;
    double energy = 0;
    for (const AppUsage& usage : sweep.apps) {
        cpu += usage.cpu;
        energy += usage.energy;
    }
    // The same mode word goes into the sweep row and into each of its sample rows.
    const QString mode = rawWord(sweep.mode);
    const MachineState& machine = sweep.machine;
    // The bindings follow the statement's parameter order. Only the two totals and the two memory
    // figures are rounded; every other figure is stored as given. No transaction is opened here,
    // so when called outside one, each row commits on its own.
    m_database->run(StoreSQL::saveSweep,
                    {sweep.ts, mode, storedFigure(cpu), storedFigure(energy), sweep.chipTemperature,
                     machine.memoryPressure, storedFigure(machine.memoryUsed), storedFigure(machine.memoryCompressed),
                     machine.swapMB, machine.appsOpen, machine.frontApp, machine.idleSeconds});
    for (const AppUsage& usage : sweep.apps) {
        if (worthASample(usage))
            m_database->run(StoreSQL::saveSample, {sweep.ts, usage.app, usage.cpu, usage.energy, usage.gpu, mode});
    }
    // Called once, after every row is written; an exception from a write skips it.
    historyChanged();
}

std::vector<SweepRecord> BatteryStore::sweeps(std::int64_t from, std::int64_t to)
{
    return m_database->query(StoreSQL::sweeps, {from, to}, StoredRecords::sweep);
}

std::vector<SweepEnergy> BatteryStore::sweepEnergies(std::int64_t from, std::int64_t to)
{
    return m_database->query(StoreSQL::sweepEnergies, {from, to}, StoredRecords::sweepEnergy);
}

namespace {

// The samples' statement and its bindings. Only placeholders are added to the
// text; every name and figure is bound.
std::pair<QString, std::vector<SQLValue>> appSamplesStatement(std::int64_t from, std::int64_t to,
                                                              const std::optional<QStringList>& apps,
                                                              std::optional<double> minimumChip)
{
    // Placeholders are positional, so each value is pushed in the same order as its clause. For
    // example, minimumChip 80 with apps {"A","B"} binds [80, from, to, "A", "B"], and the text
    // ends in "?,?)" before the order clause.
    QString sql = QLatin1String(StoreSQL::samplesSelect);
    std::vector<SQLValue> values;
    if (minimumChip) {
        sql += QLatin1String(StoreSQL::samplesHotChip);
        values.emplace_back(*minimumChip);
    }
    sql += QLatin1String(StoreSQL::samplesRange);
    values.emplace_back(from);
    values.emplace_back(to);
    // No list means no app filter at all.
    if (apps) {
        sql += QLatin1String(StoreSQL::samplesOfApps);
        for (qsizetype index = 0; index < apps->size(); ++index) {
            sql += index == 0 ? QLatin1String("?") : QLatin1String(",?");
            values.emplace_back(apps->at(index));
        }
        sql += QLatin1Char(')');
    }
    sql += QLatin1String(StoreSQL::samplesOrder);
    return {sql, values};
}

} // namespace

std::vector<AppSampleRecord> BatteryStore::appSamples(std::int64_t from, std::int64_t to,
                                                      const std::optional<QStringList>& apps,
                                                      std::optional<double> minimumChip)
{
    const auto [sql, values] = appSamplesStatement(from, to, apps, minimumChip);
    // A single reader serves every row of this call.
    StoredRecords::AppSampleReader read;
    return m_database->query(sql, values, read);
}

void BatteryStore::eachAppSample(std::int64_t from, std::int64_t to,
                                 const std::function<void(const AppSampleRecord&)>& visit)
{
    // There is no app or chip filter here, and each sample in the range is handed over as it is
    // read, with no vector built.
    const auto [sql, values] = appSamplesStatement(from, to, std::nullopt, std::nullopt);
    StoredRecords::AppSampleReader read;
    m_database->eachRow(sql, values, [&](const Row& row) { visit(read(row)); });
}

void BatteryStore::eachAppSampleFigures(std::int64_t from, std::int64_t to, bool onBatteryOnly, AppNames& names,
                                        const std::function<void(std::span<const AppSampleFigures>)>& visit)
{
    // A batch fits in the caches and spares a call per sample.
    constexpr std::size_t batchSize = 1024;
    std::vector<AppSampleFigures> batch;
    // Reserved once. Clearing the batch keeps its capacity, so later batches do not allocate.
    batch.reserve(batchSize);
    std::vector<SQLValue> bindings {from, to};
    // When onBatteryOnly is set, the four mode words are bound after from and to, so the statement
    // receives six values in that order.
    if (onBatteryOnly) {
        for (const PowerMode mode :
             {PowerMode::onBattery, PowerMode::charging, PowerMode::fullyCharged, PowerMode::notCharging})
            bindings.emplace_back(rawWord(mode));
    }
    // Both statements go through visitRows, so each must pass its columns to visit_row().
    const char* statement = onBatteryOnly ? StoreSQL::batterySamples : StoreSQL::samplesVisited;
    m_database->visitRows(statement, bindings, [&](const Row& row) {
        // The names table is the caller's, so app numbering carries over between calls that share
        // it.
        batch.push_back(StoredRecords::appSampleFigures(row, names));
        if (batch.size() == batchSize) {
            // The span points into batch, which is cleared right after this call, so visit must
            // not keep it. For example, 2500 rows arrive as 1024, 1024 and then 452.
            visit(batch);
            batch.clear();
        }
    });
    // Sends the final partial batch; an empty range calls visit not at all.
    if (!batch.empty())
        visit(batch);
}

HotSamples BatteryStore::hotSamples(std::int64_t from, std::int64_t to, double minimumChip, double busyCPU,
                                    double busyGPU)
{
    HotSamples hot;
    hot.sweeps = m_database->query(StoreSQL::hotSweeps, {from, to, minimumChip},
                                   [](const Row& row) { return row.integer(0); });
    // Each name is decoded once, however many samples carry it.
    AppNames names;
    m_database->visitRows(StoreSQL::hotSamples, {from, to, minimumChip, busyCPU, busyGPU}, [&](const Row& row) {
        // Each sample carries its app's number from names rather than the name text.
        hot.samples.push_back({row.integer(0), names.number(row, 1), row.real(2), row.real(3)});
    });
    // Read after the visit ends, so every name met along the way is included.
    hot.apps = names.all();
    return hot;
}

void BatteryStore::rememberAppPaths(const std::map<QString, QString>& paths)
{
    // Writes one statement per pair, in the map's key order, and sends no change notice.
    for (const auto& [app, path] : paths)
        m_database->run(StoreSQL::rememberAppPath, {app, path});
}

std::optional<QString> BatteryStore::appPath(const QString& app)
{
    // Nothing when no path was remembered for app.
    return m_database->queryFirst(StoreSQL::appPath, {app}, [](const Row& row) { return row.string(0); });
}

void BatteryStore::addPowerEvents(const std::vector<PowerEventRecord>& events)
{
    for (const PowerEventRecord& event : events)
        m_database->run(StoreSQL::addPowerEvent, StoredRecords::bindings(event));
    // An empty list writes nothing and sends no notice.
    if (!events.empty())
        historyChanged();
}

std::vector<PowerEventRecord> BatteryStore::powerEvents(std::int64_t from, std::int64_t to)
{
    // The whole history holds tens of thousands a year: a read from its
    // start is counted first. A window of a few weeks (the agent's, every
    // minute) is not worth the count.
    StoredRecords::PowerEventReader read;
    // A from of 0 or below takes the counted read; any later start, even 1, queries directly.
    if (from <= 0)
        return countedRows(StoreSQL::powerEventCount, StoreSQL::powerEvents, {from, to}, read);
    return m_database->query(StoreSQL::powerEvents, {from, to}, read);
}

std::int64_t BatteryStore::powerEventsStored()
{
    // Flattened as in latestSweepTime, then 0 when there is no row or the column is NULL, so an
    // empty table gives 0.
    return m_database->queryFirst(StoreSQL::latestPowerEventRow, {}, [](const Row& row) { return row.optionalInt(0); })
        .value_or(std::nullopt)
        .value_or(0);
}

std::optional<std::int64_t> BatteryStore::earliestPowerEventStoredAfter(std::int64_t place)
{
    // Nothing when no event lies after place.
    return m_database
        ->queryFirst(StoreSQL::earliestPowerEventAfterRow, {place}, [](const Row& row) { return row.optionalInt(0); })
        .value_or(std::nullopt);
}

std::optional<HealthCheck> BatteryStore::latestHealthCheck()
{
    return m_database->queryFirst(StoreSQL::latestHealthCheck, {}, StoredRecords::healthCheck);
}

std::vector<HealthCheck> BatteryStore::healthChecks()
{
    return m_database->query(StoreSQL::healthChecks, {}, StoredRecords::healthCheck);
}

void BatteryStore::saveHealthCheck(const HealthCheck& check, std::optional<std::int64_t> replacing)
{
    // The old check is deleted before the new one is saved; with no replacing, a check is only
    // added.
    if (replacing)
        m_database->run(StoreSQL::deleteHealthCheck, {*replacing});
    m_database->run(StoreSQL::saveHealthCheck, StoredRecords::bindings(check));
    historyChanged();
}

} // namespace quillmere
