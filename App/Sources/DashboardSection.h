#pragma once

#include "IconTile.h"
#include "Strings.h"

#include <QKeySequence>
#include <QString>

#include <array>
#include <optional>

namespace quillmere {

// The dashboard's seven sections, in the order the sidebar lists them. A
// section's raw word is its name everywhere outside the window: the page
// selects its tab by it and reports tab changes by it.
enum class DashboardSection { now, today, sleep, history, health, background, performance };

namespace DashboardSections {

inline constexpr std::array allCases = {DashboardSection::now,     DashboardSection::today,
                                        DashboardSection::sleep,   DashboardSection::history,
                                        DashboardSection::health,  DashboardSection::background,
                                        DashboardSection::performance};

// "now" … "performance".
QString rawWord(DashboardSection section);
// None for a word that is not exactly one of the seven.
std::optional<DashboardSection> fromRawWord(const QString& word);

// "section." and the raw word.
QString titleKey(DashboardSection section);
QString title(DashboardSection section, const Strings& strings);
// The symbol's name; its picture is "<symbol>.svg".
QString symbol(DashboardSection section);
IconTile::Tone tone(DashboardSection section);
// The factor on the size at which the tile draws its symbol.
qreal symbolScale(DashboardSection section);
// Ctrl and the digit of the section's place, counted from 1.
QKeySequence shortcut(DashboardSection section);

} // namespace DashboardSections
} // namespace quillmere
