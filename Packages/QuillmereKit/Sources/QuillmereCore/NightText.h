#pragma once

#include "QuillmereCore/Language.h"
#include "QuillmereCore/NightSummary.h"

#include <QString>

#include <cstdint>

namespace quillmere {

// Every sentence about a night summary, in English or Arabic: the one line of
// the menu and the widget, and the night alert's title, short form and body.
struct NightText {
    explicit NightText(Language language);

    bool arabic;

    // "Last night", or "Last long sleep" for a sleep outside the night hours.
    QString title(const NightSummary& summary) const;
    // The verdict word as shown; anything but a known verdict reads "on the charger".
    QString verdictName(const QString& verdict) const;
    // One line: what kept the Mac awake and its cost when that is worth telling
    // (naming the process with details), else the title, the drop and the verdict.
    QString line(const NightSummary& summary, bool details) const;
    // The alert's short form.
    QString brief(const NightSummary& summary) const;
    // The alert's body; empty when there is nothing to say.
    QString body(const NightSummary& summary) const;
    // The most likely cause of the night's wakes, as a sentence.
    QString cause(const NightSummary& summary) const;
    // "7h 5m", "59m"; seconds never show, a negative length is 0m.
    QString duration(std::int64_t seconds) const;

    // A loss shown as a change: 7 points lost is "−7%", 3 gained "+3%".
    static QString drop(std::int64_t points);
};

} // namespace quillmere
