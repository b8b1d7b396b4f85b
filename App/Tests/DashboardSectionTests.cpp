/*
 * Checks the dashboard's fixed table of sections against one expected row per section, and the
 * parsing of a raw word back into a section. The first test walks allCases in order, so a
 * reordering, a missing section, or any changed look, shortcut or title fails it. The second shows
 * that parsing accepts only the exact lowercase word.
 */
#include "DashboardSection.h"

#include "Shared/SystemSymbol.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(DashboardSection, SevenSectionsInTheirOrderWithTheirLooksAndKeys)
{
    // One expected row per section, listed in the order allCases must have.
    struct Row {
        const char* word;
        const char* symbol;
        IconTile::Tone tone;
        qreal scale;
        const char* shortcut;
        const char* title;
    };
    const Row rows[] = {
        {"now", "bolt.fill", IconTile::Tone::green, 1.0, "Ctrl+1", "Now"},
        {"today", "sun.max.fill", IconTile::Tone::orange, 1.06, "Ctrl+2", "Today"},
        {"sleep", "moon.fill", IconTile::Tone::indigo, 1.0, "Ctrl+3", "Sleep"},
        {"history", "calendar", IconTile::Tone::cyan, 1.04, "Ctrl+4", "History"},
        {"health", "heart.fill", IconTile::Tone::pink, 0.94, "Ctrl+5", "Health"},
        {"background", "square.stack.3d.up.fill", IconTile::Tone::gray, 0.96, "Ctrl+6", "Background"},
        {"performance", "speedometer", IconTile::Tone::blue, 1.06, "Ctrl+7", "Performance"},
    };
    // Checked first and as an assertion, so the loop below never indexes past either array.
    ASSERT_EQ(DashboardSections::allCases.size(), std::size(rows));
    const Strings english(Language::english);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const DashboardSection section = DashboardSections::allCases[i];
        const Row& row = rows[i];
        SCOPED_TRACE(row.word);
        EXPECT_EQ(DashboardSections::rawWord(section), QLatin1String(row.word));
        // Word to section must give back the same section, a round trip with the line above.
        EXPECT_EQ(DashboardSections::fromRawWord(QLatin1String(row.word)), section);
        EXPECT_EQ(DashboardSections::symbol(section), QLatin1String(row.symbol));
        // The symbol name must resolve to a picture file that exists.
        EXPECT_TRUE(QFile::exists(SystemSymbol::resourcePath(DashboardSections::symbol(section))))
            << "no picture for the sidebar's symbol";
        EXPECT_EQ(DashboardSections::tone(section), row.tone);
        EXPECT_DOUBLE_EQ(DashboardSections::symbolScale(section), row.scale);
        // PortableText spells the key as "Ctrl+1" on every platform.
        EXPECT_EQ(DashboardSections::shortcut(section).toString(QKeySequence::PortableText),
                  QLatin1String(row.shortcut));
        EXPECT_EQ(DashboardSections::titleKey(section), QStringLiteral("section.") + QLatin1String(row.word));
        EXPECT_EQ(DashboardSections::title(section, english), QLatin1String(row.title));
        // The Arabic title must differ from the English one, which catches a section left
        // untranslated.
        EXPECT_NE(DashboardSections::title(section, Strings(Language::arabic)), QLatin1String(row.title));
    }
}

TEST(DashboardSection, OnlyTheExactWordNamesASection)
{
    EXPECT_EQ(DashboardSections::fromRawWord(QStringLiteral("sleep")), DashboardSection::sleep);
    // Capitalised, unknown, empty and padded words all give nullopt, so parsing does no case
    // folding or trimming.
    for (const char* word : {"Sleep", "settings", "", " now", "now "}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(DashboardSections::fromRawWord(QLatin1String(word)), std::nullopt);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
