#include "QuillmereStorage/LegacyImport.h"

#include "Platform/SystemRoot/SystemFile.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/RegularFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>
#include <QTimeZone>
#include <QUrl>

#include <limits>

namespace quillmere::LegacyImport {
namespace {

// The tables read from the predecessor's file.
constexpr std::array legacyTables = {"readings", "sessions", "app_sweeps", "app_samples", "power_events", "meta"};

// A health-check file is a line per check: anything near this size is no
// such file, and reading it whole would only cost memory.
constexpr qint64 largestHealthFile = 64 * 1024 * 1024;

// Turns the predecessor's mode labels into the store's words; NULL for any
// other label. The labels are our own constants, never outside text.
QString modeExpression()
{
    QStringList cases;
    for (const ModeLabel& entry : modes)
        cases << QStringLiteral("WHEN '%1' THEN '%2'").arg(QString::fromUtf8(entry.label), rawWord(entry.mode));
    return QStringLiteral("CASE mode ") + cases.join(QLatin1Char(' ')) + QStringLiteral(" END");
}

std::int64_t countOf(Database& db, const QString& sql, const std::vector<SQLValue>& bindings)
{
    return db.queryFirst(sql, bindings, [](const Row& row) { return row.integer(0); }).value_or(0);
}

// How many rows step added to the store's table.
template <typename Step>
std::int64_t count(Database& db, const char* table, Step&& step)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM main.") + QLatin1String(table);
    const std::int64_t before = countOf(db, sql, {});
    step();
    return countOf(db, sql, {}) - before;
}

// The predecessor's file attached to the store's connection for as long as
// this lives. Attached read-only through a URI, so no statement of ours can
// change the file, and with the schema distrusted, so functions named in the
// file's own schema cannot run on our connection. Detached whatever happens.
class Attachment {
public:
    Attachment(Database& db, const QString& path)
        : m_db(db)
    {
        m_wasTrusted = countOf(db, QStringLiteral("PRAGMA trusted_schema"), {}) != 0;
        db.execute("PRAGMA trusted_schema = OFF");
        try {
            db.run("ATTACH DATABASE ? AS legacy", {readOnlyURI(path)});
        } catch (const DatabaseError&) {
            restoreTrust();
            throw;
        }
    }
    ~Attachment()
    {
        try {
            m_db.execute("DETACH DATABASE legacy");
        } catch (const DatabaseError&) {
        }
        restoreTrust();
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    // Every character that means something in a URI ("?", "#", "%") is
    // escaped, so the path cannot add options of its own.
    static QString readOnlyURI(const QString& path)
    {
        return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
            + QStringLiteral("?mode=ro");
    }

    void restoreTrust()
    {
        if (!m_wasTrusted)
            return;
        try {
            m_db.execute("PRAGMA trusted_schema = ON");
        } catch (const DatabaseError&) {
        }
    }

    Database& m_db;
    bool m_wasTrusted = true;
};

// Every object read must be a plain table of the file: a view would run the
// file's own query in our connection, and a virtual table its module.
void checkTables(Database& db)
{
    for (const char* table : legacyTables) {
        const auto type = db.queryFirst(
            "SELECT type FROM pragma_table_list WHERE schema = 'legacy' AND name = ? COLLATE NOCASE",
            {table}, [](const Row& row) { return row.string(0); });
        if (!type)
            throw DatabaseError::sqlite(QStringLiteral("Old tracker database has no table %1").arg(QLatin1String(table)));
        if (*type != QLatin1String("table"))
            throw DatabaseError::sqlite(QStringLiteral("Old tracker database's %1 is not a plain table (%2)")
                                            .arg(QLatin1String(table), *type));
    }
}

std::vector<HealthCheck> readHealthChecks(const QString& path)
{
    const auto file = RegularFile::readChecked(path, largestHealthFile);
    // A link or a folder in the file's place is never followed; failing the
    // import for it would lose the whole history at every start.
    if (file.kind == RegularFile::Result::Kind::notRegular) {
        qCWarning(Logger::quillmere(LogCategory::recording)).noquote()
            << "Old tracker health file is not a regular file, its health checks are skipped:" << path;
        return {};
    }
    if (file.kind != RegularFile::Result::Kind::read)
        throw DatabaseError::sqlite(QStringLiteral("Old tracker health file cannot be read: %1").arg(path));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(file.bytes);
    if (decoder.hasError())
        throw DatabaseError::sqlite(QStringLiteral("Old tracker health file is not UTF-8 text: %1").arg(path));
    return healthChecks(text);
}

bool isNewline(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

QStringView trimmedField(QStringView field)
{
    const auto padding = [](QChar c) { return c == u'"' || c == u' ' || c == QChar(0xFEFF); };
    while (!field.isEmpty() && padding(field.front()))
        field = field.sliced(1);
    while (!field.isEmpty() && padding(field.back()))
        field.chop(1);
    return field;
}

// Decimal digits and an optional sign, nothing else.
std::optional<std::int64_t> integer(QStringView text)
{
    if (text.startsWith(u'+')) {
        text = text.sliced(1);
        if (text.startsWith(u'-'))
            return std::nullopt;
    }
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    return SystemFile::decimal<std::int64_t>(text.toLatin1());
}

// count ASCII digits at position at of text.
std::optional<int> digits(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "2024-03-01T08:15:00Z" or "2024-03-01T10:15:00+02:00": whole seconds
// with a zone, nothing more.
std::optional<std::int64_t> internetTime(QStringView text)
{
    constexpr qsizetype local = 19; // "yyyy-MM-ddTHH:mm:ss"
    if (text.size() != local + 1 && text.size() != local + 6)
        return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    std::int64_t offset = 0;
    const QStringView zone = text.sliced(local);
    if (zone != u"Z") {
        if (zone.size() != 6 || (zone[0] != u'+' && zone[0] != u'-') || zone[3] != u':')
            return std::nullopt;
        const auto hours = digits(zone, 1, 2), minutes = digits(zone, 4, 2);
        if (!hours || !minutes || *hours > 23 || *minutes > 59)
            return std::nullopt;
        offset = (*hours * 3600 + *minutes * 60) * (zone[0] == u'-' ? -1 : 1);
    }
    const QDateTime utc(date, QTime(*hour, *minute, *second), QTimeZone::utc());
    return utc.toSecsSinceEpoch() - offset;
}

std::optional<HealthCheck> healthCheck(QStringView line)
{
    std::vector<QStringView> fields;
    for (QStringView field : line.tokenize(u','))
        fields.push_back(trimmedField(field));
    if (fields.size() < 4)
        return std::nullopt;
    const auto ts = internetTime(fields[0]);
    const auto health = integer(fields[1]);
    const auto cycles = integer(fields[2]);
    if (!ts || !health || !cycles)
        return std::nullopt;
    const auto capacity = [&](std::size_t index) {
        return index < fields.size() ? integer(fields[index]) : std::nullopt;
    };
    return HealthCheck {*ts, *health, *cycles, fields[3].toString(), capacity(4), capacity(5), capacity(6)};
}

} // namespace

QString defaultFolder(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("Library/Application Support/Tessivane"));
}

std::optional<Summary> runOnce(const QString& folder, BatteryStore& store, double at)
{
    const QDir place(folder);
    const QString database = place.filePath(QStringLiteral("tessivane.sqlite"));
    if (store.meta(MetaKey::legacyImport))
        return std::nullopt;
    if (!QFileInfo::exists(database))
        return std::nullopt;
    const QString csvPath = place.filePath(QStringLiteral("tessivane.csv"));
    const std::optional<QString> csv = QFileInfo::exists(csvPath) ? std::optional(csvPath) : std::nullopt;
    const Summary summary = run(database, csv, store, store.firstReadingTime(true));
    store.setMeta(MetaKey::legacyImport, QString::number(static_cast<std::int64_t>(at)));
    return summary;
}

Summary run(const QString& database, const std::optional<QString>& healthCSV, BatteryStore& store,
            std::optional<std::int64_t> before)
{
    // Kept open until the import ends, so the file is known to be a database
    // of the right version for the whole of it.
    Database predecessor = Database::readOnly(database);
    const std::int64_t version = predecessor.userVersion();
    if (version != supportedVersion)
        throw DatabaseError::sqlite(QStringLiteral("Old tracker database is version %1, expected %2")
                                        .arg(QString::number(version), QString::number(supportedVersion)));

    // Read before the write transaction begins, so the file's reading never
    // holds the store's write lock; a file that cannot be read still stops
    // the import before anything is written.
    const std::vector<HealthCheck> checks = healthCSV ? readHealthChecks(*healthCSV) : std::vector<HealthCheck> {};

    Database& db = store.database();
    const Attachment attached(db, database);
    checkTables(db);

    const QString mode = modeExpression();
    const std::int64_t cutoff = before.value_or(std::numeric_limits<std::int64_t>::max());

    // Everything taken over arrives marked imported, whatever the predecessor
    // marked it: the history tells what this system measured itself, from
    // when it tracks, where the backfill stops and where health changes begin.
    return store.transaction([&] {
        Summary summary;
        // The taken-over history may reach back to any day.
        store.markRewritten(std::numeric_limits<std::int64_t>::min());
        if (before) {
            db.run("DELETE FROM readings WHERE imported = 1 AND ts < ?", {*before});
            db.run("DELETE FROM sessions WHERE imported = 1 AND start_ts < ?", {*before});
        }

        summary.readings = count(db, "readings", [&] {
            db.run(QStringLiteral("INSERT OR IGNORE INTO readings (ts, charge, mode, dark_wake, remaining_mah, "
                                  "full_mah, voltage_mv, amperage_ma,\n"
                                  "battery_mw, system_mw, not_charging_reason, thermal, thermal_limited_s, "
                                  "battery_temp, chip_temp, imported)\n"
                                  "SELECT ts, charge, ")
                       + mode
                       + QStringLiteral(", dark_wake, remaining_mah, full_mah, voltage_mv, amperage_ma, battery_mw, "
                                        "system_mw,\n"
                                        "not_charging_reason, thermal, thermal_limited_s, battery_temp, chip_temp, "
                                        "1 FROM legacy.readings WHERE ts < ?"),
                   {cutoff});
        });

        // A session whose label has no mode would fail the whole import, on
        // every start, for ever: such sessions are left behind instead.
        const QString newSessions = QStringLiteral(
            "FROM legacy.sessions WHERE start_ts < ?1 AND start_ts NOT IN (SELECT start_ts FROM main.sessions)\n");
        const std::int64_t unknownModes = countOf(
            db, QStringLiteral("SELECT COUNT(*) ") + newSessions + QStringLiteral("AND (%1) IS NULL").arg(mode),
            {cutoff});
        if (unknownModes > 0) {
            qCWarning(Logger::quillmere(LogCategory::recording)).noquote()
                << "Skipped" << unknownModes << "old tracker sessions with an unknown power mode";
        }
        summary.sessions = count(db, "sessions", [&] {
            db.run(QStringLiteral("INSERT INTO sessions (start_ts, last_ts, end_ts, mode, dark_wake, start_charge, "
                                  "end_charge, start_mah, end_mah, imported)\n"
                                  "SELECT start_ts, MIN(last_ts, ?1 - 1),\n"
                                  "CASE WHEN last_ts >= ?1 THEN MIN(last_ts, ?1 - 1)\n"
                                  "-- The old tracker's open session stays open only if the store has none of its "
                                  "own.\n"
                                  "WHEN end_ts IS NULL AND EXISTS (SELECT 1 FROM main.sessions WHERE end_ts IS NULL) "
                                  "THEN last_ts\n"
                                  "ELSE end_ts END,\n")
                       + mode
                       + QStringLiteral(", dark_wake, start_charge, end_charge, start_mah, end_mah,\n"
                                        "1 ")
                       + newSessions + QStringLiteral("AND (%1) IS NOT NULL\n").arg(mode)
                       + QStringLiteral("ORDER BY start_ts"),
                   {cutoff});
        });

        db.run(QStringLiteral("INSERT OR IGNORE INTO app_sweeps (ts, mode, total_cpu, total_power, chip_temp)\n"
                              "SELECT ts, ")
                   + mode + QStringLiteral(", total_cpu, total_power, chip_temp FROM legacy.app_sweeps WHERE ts < ?"),
               {cutoff});

        summary.appSamples = count(db, "app_samples", [&] {
            db.run(QStringLiteral("INSERT OR IGNORE INTO app_samples (ts, app, cpu, power, gpu, mode)\n"
                                  "SELECT ts, app, cpu, power, gpu, ")
                       + mode + QStringLiteral(" FROM legacy.app_samples WHERE ts < ?"),
                   {cutoff});
        });

        summary.powerEvents = count(db, "power_events", [&] {
            db.run("INSERT OR IGNORE INTO power_events (ts, kind, cause, detail, charge, on_battery)\n"
                   "SELECT ts, kind, cause, detail, charge, on_battery FROM legacy.power_events");
        });

        db.run("INSERT OR IGNORE INTO meta (key, value) SELECT key, value FROM legacy.meta "
               "WHERE key IN ('backfill', 'power_log')");

        for (const HealthCheck& check : checks) {
            if (check.ts >= cutoff)
                continue;
            db.run("INSERT OR IGNORE INTO health_checks (ts, health, cycles, condition, full_mah, nominal_mah, "
                   "design_mah)\n"
                   "VALUES (?,?,?,?,?,?,?)",
                   {check.ts, check.health, check.cycles, check.condition, check.fullChargeMAh, check.nominalMAh,
                    check.designMAh});
            ++summary.healthChecks;
        }
        return summary;
    });
}

std::vector<HealthCheck> healthChecks(const QString& csv)
{
    std::vector<HealthCheck> checks;
    bool header = true;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= csv.size(); ++i) {
        if (i < csv.size() && !isNewline(csv[i]))
            continue;
        const QStringView line = QStringView(csv).sliced(start, i - start);
        start = i + 1;
        if (line.isEmpty())
            continue;
        // The first line names the columns, whatever it holds.
        if (std::exchange(header, false))
            continue;
        if (auto check = healthCheck(line))
            checks.push_back(std::move(*check));
    }
    return checks;
}

} // namespace quillmere::LegacyImport
