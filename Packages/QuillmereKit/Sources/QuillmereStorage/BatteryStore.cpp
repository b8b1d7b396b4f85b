/*
 * Gives the history store its operations as thin calls into StoreSQL's statements, with rows
 * mapped by StoredRecords. Opening makes the folder, checks the file's version before anything
 * writes, switches to write-ahead logging and lowers syncing; the constructor then migrates and
 * keeps the frequent statements prepared. Each write of history here ends with historyChanged, so
 * inside a caller's transaction the generation commits with the write. Rewrites live in meta as
 * the text "<count> <from>", which latestRewrite parses back.
 */
#include "QuillmereStorage/BatteryStore.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereStorage/Schema.h"
#include "QuillmereStorage/StoreStatements.h"
#include "QuillmereStorage/StoredRecords.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace quillmere {
namespace {

// Reads column 0 of the first row as an optional integer: no row and a NULL value both give none,
// which value_or folds into one optional.
std::optional<std::int64_t> optionalTime(Database& database, const char* sql, const std::vector<SQLValue>& values = {})
{
    return database.queryFirst(sql, values, [](const Row& row) { return row.optionalInt(0); })
        .value_or(std::nullopt);
}

} // namespace

std::shared_ptr<BatteryStore> BatteryStore::open(const QString& path)
{
    // The folder is made before the connection so that a new file can be created in it.
    AtomicFile::makeFolder(QFileInfo(path).absolutePath());
    auto database = std::make_unique<Database>(path);
    // Before anything writes: a file of a version this program refuses is
    // left exactly as it was, journal mode included.
    Schema::checkVersion(*database);
    database->switchToWriteAheadLog();
    // With a write-ahead log, NORMAL syncs at checkpoints only, so a commit
    // does not wait for the disk every minute. A crash of the agent loses
    // nothing and the file never corrupts; only a sudden loss of power can undo
    // the commits the system had not yet written out (seconds, usually).
    database->execute("PRAGMA synchronous = NORMAL");
    return std::make_shared<BatteryStore>(std::move(database));
}

BatteryStore::BatteryStore(std::unique_ptr<Database> database)
    : m_database(std::move(database))
{
    // Migrates before keeping statements prepared, so they are prepared against the migrated
    // tables.
    Schema::migrate(*m_database);
    for (const char* statement : StoreSQL::kept)
        m_database->keepPrepared(statement);
}

std::optional<QString> BatteryStore::meta(MetaKey key)
{
    // The key is bound as its raw word; a missing key gives none.
    return m_database->queryFirst(StoreSQL::meta, {rawWord(key)}, [](const Row& row) { return row.string(0); });
}

void BatteryStore::setMeta(MetaKey key, const QString& value)
{
    m_database->run(StoreSQL::setMeta, {rawWord(key), value});
}

std::optional<BatteryStore::Rewrite> BatteryStore::latestRewrite()
{
    // Stored as "<count> <from>".
    const std::optional<QString> value = meta(MetaKey::historyRewritten);
    if (!value)
        return std::nullopt;
    // With "3 86400" the space is at 1, count reads 3 and from reads 86400; text without a space,
    // or with a part that is no integer, throws below.
    const qsizetype space = value->indexOf(QLatin1Char(' '));
    const std::optional<std::int64_t> count = space < 0 ? std::nullopt : metaInteger(QStringView(*value).first(space));
    const std::optional<std::int64_t> from = space < 0 ? std::nullopt : metaInteger(QStringView(*value).sliced(space + 1));
    if (!count || !from)
        throw DatabaseError::sqlite(QStringLiteral("The history's rewrite mark is unreadable: %1").arg(*value));
    return Rewrite {*count, *from};
}

std::int64_t BatteryStore::historyGeneration()
{
    const std::optional<QString> value = meta(MetaKey::historyGeneration);
    // A missing or unreadable generation counts as 0 rather than throwing, unlike the rewrite
    // mark.
    return value ? metaInteger(*value).value_or(0) : 0;
}

void BatteryStore::historyChanged()
{
    m_database->run(StoreSQL::historyChanged);
}

void BatteryStore::markRewritten(std::int64_t from)
{
    // With no mark yet the count starts from Rewrite's 0, so the first rewrite stores 1; an
    // unreadable mark throws before anything is written.
    const std::int64_t count = latestRewrite().value_or(Rewrite {}).count + 1;
    setMeta(MetaKey::historyRewritten, QString::number(count) + QLatin1Char(' ') + QString::number(from));
    historyChanged();
}

void BatteryStore::deleteAppActivity(std::int64_t before)
{
    // Every deletion binds the same cutoff; together they are atomic only inside transaction().
    for (const char* deletion : StoreSQL::appActivityDeletions)
        m_database->run(deletion, {before});
    historyChanged();
}

std::optional<ReadingRecord> BatteryStore::latestReading()
{
    return m_database->queryFirst(StoreSQL::latestReading, {}, StoredRecords::reading);
}

std::vector<ReadingRecord> BatteryStore::readings(std::int64_t from, std::int64_t to)
{
    return m_database->query(StoreSQL::readings, {from, to}, StoredRecords::reading);
}

void BatteryStore::eachReading(std::int64_t from, std::int64_t to,
                               const std::function<void(const ReadingRecord&)>& visit)
{
    m_database->eachRow(StoreSQL::readings, {from, to}, [&](const Row& row) { visit(StoredRecords::reading(row)); });
}

std::vector<ReadingRecord> BatteryStore::readingLevels(std::int64_t from, std::int64_t to)
{
    std::vector<ReadingRecord> levels;
    m_database->visitRows(StoreSQL::readingLevels, {from, to},
                          [&levels](const Row& row) { levels.push_back(StoredRecords::readingLevel(row)); });
    return levels;
}

void BatteryStore::eachWearReading(std::int64_t from, std::int64_t to,
                                   const std::function<void(const ReadingRecord&)>& visit)
{
    m_database->visitRows(StoreSQL::wearReadings, {from, to},
                          [&](const Row& row) { visit(StoredRecords::wearReading(row)); });
}

bool BatteryStore::hasReadings(std::int64_t from, std::int64_t to)
{
    // No row reads as false.
    return m_database->queryFirst(StoreSQL::hasReadings, {from, to}, [](const Row& row) { return row.boolean(0); })
        .value_or(false);
}

void BatteryStore::saveReading(const ReadingRecord& reading)
{
    m_database->run(StoreSQL::saveReading, StoredRecords::bindings(reading));
    // The generation moves after the reading is written, in the same transaction when the caller
    // opened one.
    historyChanged();
}

void BatteryStore::addImportedReadings(const std::vector<ReadingRecord>& readings)
{
    // An empty list writes nothing and marks no rewrite, since it has no earliest time.
    if (readings.empty())
        return;
    for (const ReadingRecord& reading : readings)
        m_database->run(StoreSQL::addImportedReading, StoredRecords::bindings(reading));
    // The rewrite starts at the earliest reading given, whether or not an existing one kept its
    // second: times 500, 200 and 900 mark a rewrite from 200.
    const auto earliest = std::min_element(readings.begin(), readings.end(),
                                           [](const auto& a, const auto& b) { return a.ts < b.ts; });
    markRewritten(earliest->ts);
}

std::optional<std::int64_t> BatteryStore::firstReadingTime(bool measuredOnly)
{
    return optionalTime(*m_database, measuredOnly ? StoreSQL::firstMeasuredReading : StoreSQL::firstReading);
}

std::optional<std::int64_t> BatteryStore::nextReadingTime(std::int64_t from)
{
    return optionalTime(*m_database, StoreSQL::nextReading, {from});
}

std::optional<SessionRecord> BatteryStore::openSession()
{
    return m_database->queryFirst(StoreSQL::openSession, {}, StoredRecords::session);
}

std::vector<SessionRecord> BatteryStore::sessions(std::int64_t from, std::int64_t to)
{
    return m_database->query(StoreSQL::sessions, {from, to}, StoredRecords::session);
}

std::int64_t BatteryStore::saveSession(const SessionRecord& session)
{
    auto values = StoredRecords::bindings(session);
    // No id means a new row: the insert returns the new id in its first row, and 0 when no row
    // comes back.
    if (!session.id) {
        const std::int64_t id =
            m_database->queryFirst(StoreSQL::insertSession, values, [](const Row& row) { return row.integer(0); })
                .value_or(0);
        historyChanged();
        return id;
    }
    // The id is appended after the record's bindings, as the update's last parameter.
    values.emplace_back(*session.id);
    m_database->run(StoreSQL::updateSession, values);
    historyChanged();
    return *session.id;
}

std::vector<SessionRecord> BatteryStore::allSessions()
{
    // Counted first so that the whole history's sessions fill a list sized once.
    return countedRows(StoreSQL::sessionCount, StoreSQL::allSessions, {}, StoredRecords::session);
}

std::vector<SessionRecord> BatteryStore::sessionsFrom(std::int64_t from)
{
    return m_database->query(StoreSQL::sessionsFrom, {from}, StoredRecords::session);
}

std::optional<std::int64_t> BatteryStore::latestAwakeSessionEnd(std::int64_t startedBefore)
{
    // Both overloads share optionalTime; the second also binds the id limit.
    return optionalTime(*m_database, StoreSQL::latestAwakeSessionEnd, {startedBefore});
}

std::optional<std::int64_t> BatteryStore::latestAwakeSessionEnd(std::int64_t startedBefore, std::int64_t idsBelow)
{
    return optionalTime(*m_database, StoreSQL::latestAwakeSessionEndBelowId, {startedBefore, idsBelow});
}

std::vector<SessionRecord> BatteryStore::sessionsFromId(std::int64_t id)
{
    return m_database->query(StoreSQL::sessionsFromId, {id}, StoredRecords::session);
}

std::optional<std::int64_t> BatteryStore::latestSessionId()
{
    // optionalTime reads any first integer, here an id rather than a time.
    return optionalTime(*m_database, StoreSQL::latestSessionId);
}

std::optional<std::int64_t> BatteryStore::firstMeasuredSessionStart()
{
    return optionalTime(*m_database, StoreSQL::firstMeasuredSession);
}

} // namespace quillmere
