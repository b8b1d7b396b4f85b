/*
 * Gives each dashboard section its fixed traits (raw word, symbol name, tile tone and symbol
 * scale) from one table indexed by the enum's integer value. A compile-time check ties each row's
 * place to the section's place in allCases and to its enum value. That is why every lookup is a
 * plain array index and why the shortcut digit follows from the same value. The reverse lookup by
 * word scans the table.
 */
#include "DashboardSection.h"

namespace quillmere::DashboardSections {

namespace {

struct SectionRow {
    DashboardSection section;
    const char* rawWord;
    const char* symbol;
    IconTile::Tone tone;
    qreal symbolScale;
};

// In the order of allCases: a row's place gives the section's shortcut digit.
constexpr std::array<SectionRow, allCases.size()> sectionRows = {{
    {DashboardSection::now, "now", "bolt.fill", IconTile::Tone::green, 1.0},
    {DashboardSection::today, "today", "sun.max.fill", IconTile::Tone::orange, 1.06},
    {DashboardSection::sleep, "sleep", "moon.fill", IconTile::Tone::indigo, 1.0},
    {DashboardSection::history, "history", "calendar", IconTile::Tone::cyan, 1.04},
    {DashboardSection::health, "health", "heart.fill", IconTile::Tone::pink, 0.94},
    {DashboardSection::background, "background", "square.stack.3d.up.fill", IconTile::Tone::gray, 0.96},
    {DashboardSection::performance, "performance", "speedometer", IconTile::Tone::blue, 1.06},
}};

// Row i must hold allCases[i], and that case's integer value must be i. Otherwise rowOf would hand
// back another section's row.
constexpr bool rowsFollowAllCases()
{
    for (std::size_t i = 0; i < allCases.size(); ++i) {
        if (sectionRows[i].section != allCases[i] || std::size_t(allCases[i]) != i)
            return false;
    }
    return true;
}
static_assert(rowsFollowAllCases(), "a section's row stands at its place among all cases");

// Relies on the static_assert above: the enum's integer value is the row's index.
const SectionRow& rowOf(DashboardSection section)
{
    return sectionRows[std::size_t(section)];
}

} // namespace

QString rawWord(DashboardSection section)
{
    return QString::fromLatin1(rowOf(section).rawWord);
}

std::optional<DashboardSection> fromRawWord(const QString& word)
{
    // An exact, case-sensitive comparison over the seven rows, so "Now" or " now" gives none.
    for (const SectionRow& row : sectionRows) {
        if (word == QLatin1String(row.rawWord))
            return row.section;
    }
    return std::nullopt;
}

QString titleKey(DashboardSection section)
{
    // For example, history gives "section.history", the key that title looks up in strings.
    return QStringLiteral("section.") + rawWord(section);
}

QString title(DashboardSection section, const Strings& strings)
{
    return strings(titleKey(section));
}

QString symbol(DashboardSection section)
{
    return QString::fromLatin1(rowOf(section).symbol);
}

IconTile::Tone tone(DashboardSection section)
{
    return rowOf(section).tone;
}

qreal symbolScale(DashboardSection section)
{
    return rowOf(section).symbolScale;
}

QKeySequence shortcut(DashboardSection section)
{
    // Key_1 to Key_9 are consecutive codes, so adding the place counted from 0 gives the digit.
    // For example, performance, with value 6, maps to Ctrl+7.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + int(section)));
}

} // namespace quillmere::DashboardSections
