/*
 * Turns the text of the background-task dump into BackgroundItem values. sections splits the dump
 * at each "Records for UID" line and gathers each numbered entry's "Key: value" lines into a
 * DumpRecord. parse then indexes each section's records by Identifier, so that item can resolve a
 * record's Parent Identifier to the parent's URL, drop system, placeholder and own entries, and
 * derive the label, property list, application and switch state. disabledLabels reads launchctl's
 * list on its own; its result is passed into parse to set each item's disabled flag.
 */
#include "QuillmereHardware/BackgroundItemParser.h"

#include "QuillmereHardware/BackgroundItemSupport.h"
#include "QuillmereHardware/BlankTrim.h"

namespace quillmere::BackgroundItemParser {
namespace {

// Digits with an optional sign, within the range of a 64-bit integer.
bool isDecimalInteger(QStringView text)
{
    // The sign is stripped only for the digit check; toLongLong on the whole text enforces the
    // range. For example, "9223372036854775808" is all digits but overflows, so fits stays false.
    const QStringView digits = text.startsWith(u'+') || text.startsWith(u'-') ? text.sliced(1) : text;
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool fits = false;
    static_cast<void>(text.toLongLong(&fits));
    return fits;
}

// " #12:" opens a numbered entry; deeper indented "#1: …" lines are the
// identifiers embedded in the entry, and stay ordinary keys of it.
bool isEntryHeading(const QString& line, const QString& trimmed)
{
    // For " #12:", trimmed is "#12:" (size 4), and the slice from 1 of length 2 is "12". A line
    // that starts with two spaces is nested and refused, and "#:" fails the size check.
    if (!line.startsWith(QLatin1String(" #")) || line.startsWith(QLatin1String("  ")))
        return false;
    if (!trimmed.endsWith(u':') || trimmed.size() < 3)
        return false;
    return isDecimalInteger(QStringView(trimmed).sliced(1, trimmed.size() - 2));
}

// Present, not empty and not the dump's "(null)".
std::optional<QString> usable(const DumpRecord& record, const QString& key)
{
    const auto found = record.constFind(key);
    if (found == record.constEnd() || found->isEmpty() || *found == QLatin1String("(null)"))
        return std::nullopt;
    return *found;
}

// The dump names files of the user under "/Users/<uid>/"; they are reported
// where the home folder really is.
QString localised(const QString& path, std::uint32_t uid, const QString& home)
{
    // With uid 501 and home "/Home/u", "/Users/501/Library/x.plist" becomes
    // "/Home/u/Library/x.plist". The trailing slash keeps "/Users/5010/..." from matching.
    const QString userFolder = QStringLiteral("/Users/") + QString::number(uid) + u'/';
    if (!path.startsWith(userFolder))
        return path;
    return BackgroundItemSupport::joinPath(home, path.mid(userFolder.size()));
}

// An absolute path as it is, a relative one inside the parent's bundle.
std::optional<QString> resolvedPath(const std::optional<QString>& value, const std::optional<QString>& parentPath,
                                    std::uint32_t uid, const QString& home)
{
    // A relative value with no parent path gives none rather than a path anchored nowhere.
    if (!value)
        return std::nullopt;
    if (value->startsWith(u'/'))
        return localised(*value, uid, home);
    if (parentPath)
        return BackgroundItemSupport::joinPath(*parentPath, *value);
    return std::nullopt;
}

std::optional<BackgroundItem::Kind> kindOfType(const QString& type)
{
    // Checked in this order, so a type naming both an agent and a daemon counts as an agent.
    if (type.startsWith(QLatin1String("login item")))
        return BackgroundItem::Kind::login;
    if (type.contains(QLatin1String("agent")))
        return BackgroundItem::Kind::agent;
    if (type.contains(QLatin1String("daemon")))
        return BackgroundItem::Kind::daemon;
    return std::nullopt;
}

// "16.com.example.helper" carries the label "com.example.helper": the
// leading number and the separator after it are dropped.
std::optional<QString> labelOfIdentifier(const QString& identifier)
{
    // Leading digits are consumed, then exactly one following character, or two UTF-16 units when
    // it begins a surrogate pair. In "16.com.example.helper", start stops at 2 and moves to 3. An
    // identifier of digits only gives none.
    qsizetype start = 0;
    while (start < identifier.size() && identifier[start].isNumber())
        ++start;
    if (start < identifier.size())
        start += identifier[start].isHighSurrogate() && start + 1 < identifier.size() ? 2 : 1;
    const QString label = identifier.mid(start);
    if (label.isEmpty())
        return std::nullopt;
    return label;
}

// Resetting after the push means lines that follow, outside any entry, are ignored until the next
// heading.
void close(std::optional<DumpRecord>& record, Section& section)
{
    if (record)
        section.push_back(std::move(*record));
    record.reset();
}

} // namespace

std::vector<Section> sections(const QString& dump)
{
    std::vector<Section> result;
    Section section;
    std::optional<DumpRecord> record;
    // A section with no records is never added, so a heading with no entries yields nothing.
    const auto closeSection = [&] {
        close(record, section);
        if (!section.empty())
            result.push_back(std::move(section));
        section.clear();
    };

    // Entries before the first "Records for UID" line still form a section, which is closed when
    // that heading arrives. Lines before the first entry heading are ignored, because no record is
    // open.
    for (const QString& line : dump.split(u'\n')) {
        const QString trimmed = trimmedBlanks(line).toString();
        if (trimmed.startsWith(QLatin1String("Records for UID"))) {
            closeSection();
        } else if (isEntryHeading(line, trimmed)) {
            close(record, section);
            record.emplace();
        } else if (record) {
            const qsizetype colon = trimmed.indexOf(u':');
            if (colon < 0)
                continue;
            const QString key = trimmed.left(colon);
            if (!record->contains(key))
                record->insert(key, trimmedBlanks(QStringView(trimmed).sliced(colon + 1)).toString());
        }
    }
    closeSection();
    return result;
}

std::optional<BackgroundItem> item(const DumpRecord& record, const QHash<QString, DumpRecord>& parents,
                                   std::uint32_t uid, const QString& home, const QSet<QString>& disabledLabels)
{
    // Identifier and Type only need to be present, but Name must be usable.
    const auto identifier = record.constFind(QStringLiteral("Identifier"));
    const auto type = record.constFind(QStringLiteral("Type"));
    const auto name = usable(record, QStringLiteral("Name"));
    if (identifier == record.constEnd() || type == record.constEnd() || !name)
        return std::nullopt;
    const auto kind = kindOfType(*type);
    if (!kind)
        return std::nullopt;

    std::optional<QString> parentPath;
    // The parent is looked up only among records of the same section.
    if (const auto parentID = record.constFind(QStringLiteral("Parent Identifier")); parentID != record.constEnd()) {
        if (const auto parent = parents.constFind(*parentID); parent != parents.constEnd()) {
            if (const auto url = usable(*parent, QStringLiteral("URL")))
                parentPath = localised(*url, uid, home);
        }
    }
    const auto path = resolvedPath(usable(record, QStringLiteral("URL")), parentPath, uid, home);
    const auto executable = resolvedPath(usable(record, QStringLiteral("Executable Path")), parentPath, uid, home);

    // The system check uses the URL when there is one and the executable otherwise. For example,
    // no URL and the executable "/System/x" drops the record, while a record with neither passes.
    if (executable == QStringLiteral("/usr/bin/true"))
        return std::nullopt;
    if (path.value_or(executable.value_or(QString())).startsWith(QLatin1String("/System/")))
        return std::nullopt;
    // Drops any identifier containing ownPrefix(), the bundle identifier up to and including its
    // last dot.
    if (identifier->contains(BackgroundItemSupport::ownPrefix()))
        return std::nullopt;

    const bool isLogin = *kind == BackgroundItem::Kind::login;
    // Login items get no label, so their disabled flag is always false.
    const auto label = isLogin ? std::nullopt : labelOfIdentifier(*identifier);

    // A property list inside an application bundle belongs to the application:
    // loading or unloading it by hand is never offered.
    std::optional<QString> plist;
    // For example, "/Library/LaunchAgents/x.plist" qualifies, but
    // ".../X.app/Contents/Library/LaunchAgents/x.plist" does not.
    if (!isLogin && path && path->endsWith(QLatin1String(".plist")) && path->contains(QLatin1String("/Library/Launch"))
        && !path->contains(QLatin1String(".app/")))
        plist = path;

    // A login item's own path comes first, then a parent that is itself an application bundle, and
    // otherwise the executable, whose enclosing bundle, if any, becomes the app.
    std::optional<QString> appCandidate;
    if (isLogin)
        appCandidate = path;
    else if (parentPath && parentPath->endsWith(QLatin1String(".app")))
        appCandidate = parentPath;
    else
        appCandidate = executable;

    // A missing Disposition reads as empty, which gives not enabled but allowed.
    const QString disposition = record.value(QStringLiteral("Disposition"));
    return BackgroundItem {
        .id = *identifier,
        .name = *name,
        .developer = usable(record, QStringLiteral("Developer Name")),
        .kind = *kind,
        .label = label,
        .plist = plist,
        .executable = executable,
        .app = appCandidate ? BackgroundItemSupport::application(*appCandidate) : std::nullopt,
        .enabled = disposition.contains(QLatin1String("[enabled")),
        .allowed = !disposition.contains(QLatin1String("disallowed")),
        .disabled = label && disabledLabels.contains(*label),
    };
}

std::vector<BackgroundItem> parse(const QString& dump, std::uint32_t uid, const QString& home,
                                  const QSet<QString>& disabledLabels)
{
    std::vector<BackgroundItem> items;
    // taken spans all sections, so an identifier seen under two UIDs is kept only once.
    QSet<QString> taken;
    for (const Section& section : sections(dump)) {
        // A record with no Identifier is keyed by the empty string. QHash::insert replaces, so
        // among repeated identifiers the last record serves as the parent.
        QHash<QString, DumpRecord> parents;
        for (const DumpRecord& record : section)
            parents.insert(record.value(QStringLiteral("Identifier")), record);
        for (const DumpRecord& record : section) {
            auto found = item(record, parents, uid, home, disabledLabels);
            if (found && !taken.contains(found->id)) {
                taken.insert(found->id);
                items.push_back(std::move(*found));
            }
        }
    }
    return items;
}

QSet<QString> disabledLabels(const QString& output)
{
    QSet<QString> labels;
    // For a line such as `\t"com.x.y" => disabled`, splitting on quotes gives the indent, the
    // label and the rest, and pieces[1] is the label. Lines ending "=> enabled" are passed over.
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(u'"', Qt::SkipEmptyParts);
        if (pieces.size() > 2 && line.endsWith(QLatin1String("=> disabled")))
            labels.insert(pieces[1]);
    }
    return labels;
}

} // namespace quillmere::BackgroundItemParser
