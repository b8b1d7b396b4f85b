/*
 * Builds the English or Arabic sentences about a night summary from fixed text pieces. Each piece
 * is looked up by its Piece index in the pieces table, and the arabic flag set at construction
 * picks which column is read. The pieces are joined with numbers, durations and friendly process
 * names. line, brief and body choose which pieces to join from the summary's drain, verdict, cause
 * and kept-awake state. brief and body both start their loss sentence with the shared loss helper
 * and end it differently.
 */
#include "QuillmereCore/NightText.h"

#include "QuillmereCore/NumberText.h"
#include "QuillmereCore/ProcessNames.h"

#include <QStringList>

namespace quillmere {
namespace {

// The enumerators must stay in the same order as the rows of pieces, because piece indexes the
// table with the enumerator's value.
enum class Piece {
    titleOvernight,
    titleLongSleep,
    verdictNormal,
    verdictHigh,
    verdictVeryHigh,
    verdictOther,
    heldAfterHolder,
    heldNoHolder,
    lossOpening,
    lossAfterNumber,
    lossNormal,
    lossAboveUsualBrief,
    lossAboveUsualBeforeRate,
    lossAboveUsualAfterRate,
    screenOffBrief,
    screenOffAfterHolder,
    screenOffAfterDuration,
    causeBluetooth,
    causeNetwork,
    causeRequesterAfterName,
    causeAfterCount,
    noCause,
    durationHours,
    durationMinutes,
};

// One row of the table: the same piece in English and in Arabic, each a zero-terminated UTF-16
// literal.
struct Texts {
    const char16_t* english;
    const char16_t* arabic;
};

// In the order of Piece. Leading and trailing spaces belong to the texts.
// U+00B7 is the middle dot.
constexpr Texts pieces[] = {
    {u"Last night", u"الليلة الماضية"},
    {u"Last long sleep", u"آخر نوم طويل"},
    {u"normal", u"طبيعي"},
    {u"above usual", u"أعلى من المعتاد"},
    {u"high", u"عالٍ"},
    {u"on the charger", u"على الشاحن"},
    {u" kept the Mac awake \u00B7 ", u" منع الماك من النوم \u00B7 "},
    {u"Something kept the Mac awake \u00B7 ", u"شيء منع الماك من النوم \u00B7 "},
    {u"The battery lost ", u"نزلت البطارية "},
    {u"% in ", u"% خلال "},
    {u", which is normal.", u"، وهذا طبيعي."},
    {u", more than usual.", u"، أكثر من المعتاد."},
    {u", more than usual (about ", u"، أكثر من المعتاد (حوالي "},
    {u" an hour).", u" في الساعة)."},
    {u"Something kept the Mac awake with the screen off, costing ", u"شيء منع الماك من النوم والشاشة مطفأة، وكلّف "},
    {u" kept the Mac awake for ", u" منع الماك من النوم "},
    {u" with the screen off, costing ", u" والشاشة مطفأة، وكلّف "},
    {u"Likely Bluetooth: it woke the Mac ", u"السبب غالباً البلوتوث: أيقظ الماك "},
    {u"Likely the network: it woke the Mac ", u"السبب غالباً الشبكة: أيقظت الماك "},
    {u" asked to wake the Mac ", u" طلب إيقاظ الماك "},
    {u" times.", u" مرة."},
    {u"No single cause stands out.", u"لا يوجد سبب واحد واضح."},
    {u"h ", u" س "},
    {u"m", u" د"},
};
// A Piece without a row, or a row without a Piece, stops the build; two rows swapped out of order
// are not caught.
static_assert(std::size(pieces) == static_cast<std::size_t>(Piece::durationMinutes) + 1);

// The minus sign is U+2212 rather than a hyphen and marks a loss in drop; the em dash takes the
// place of a drain that was not measured in line.
const QString minusSign = QStringLiteral("\u2212");
const QString emDash = QStringLiteral("\u2014");
// Left-to-right isolate and its end: a drop reads left to right inside Arabic text.
const QString leftToRightIsolate = QStringLiteral("\u2066");
const QString popDirectionalIsolate = QStringLiteral("\u2069");

QString number(std::int64_t value)
{
    return QString::number(value);
}

QString piece(bool arabic, Piece which)
{
    const Texts& texts = pieces[static_cast<std::size_t>(which)];
    // fromUtf16 without a length reads up to the literal's terminating zero.
    return QString::fromUtf16(arabic ? texts.arabic : texts.english);
}

QString friendlyName(const QString& process, bool arabic)
{
    // A process the ProcessNames table knows gets its plain name; any other name comes back
    // unchanged.
    return ProcessNames::plain(process, arabic ? Language::arabic : Language::english);
}

// The opening of the alert's sentence about the loss ("The battery lost 9% in
// 8h 0m"), which the short form and the body end differently.
QString loss(const NightText& text, const NightSummary& summary)
{
    // A missing drain would read as 0, but brief and body only call this when drain is present.
    return piece(text.arabic, Piece::lossOpening) + number(summary.drain.value_or(0))
        + piece(text.arabic, Piece::lossAfterNumber) + text.duration(summary.seconds);
}

} // namespace

NightText::NightText(Language language)
    : arabic(language == Language::arabic)
{
}

QString NightText::title(const NightSummary& summary) const
{
    return piece(arabic, summary.overnight ? Piece::titleOvernight : Piece::titleLongSleep);
}

QString NightText::verdictName(const QString& verdict) const
{
    // Anything other than the three known verdicts, "unmeasured" included, reads as "on the
    // charger".
    if (verdict == QLatin1String("normal"))
        return piece(arabic, Piece::verdictNormal);
    if (verdict == QLatin1String("high"))
        return piece(arabic, Piece::verdictHigh);
    if (verdict == QLatin1String("very_high"))
        return piece(arabic, Piece::verdictVeryHigh);
    return piece(arabic, Piece::verdictOther);
}

QString NightText::line(const NightSummary& summary, bool details) const
{
    // In Arabic the drop is wrapped in the isolates so that "−7%" keeps its order; in English it
    // is shown bare.
    const auto shown = [this](std::int64_t points) {
        return arabic ? leftToRightIsolate + drop(points) + popDirectionalIsolate : drop(points);
    };
    // A kept-awake night shows the screen-off loss, darkDrain, instead of the night's total drain.
    // keptAwake guarantees that darkDrain and darkHolder are present, so both dereferences hold.
    if (summary.keptAwake()) {
        if (details)
            return friendlyName(*summary.darkHolder, arabic) + piece(arabic, Piece::heldAfterHolder)
                + shown(*summary.darkDrain);
        return piece(arabic, Piece::heldNoHolder) + shown(*summary.darkDrain);
    }
    // Example: drain 7 with verdict "normal" gives "Last night −7% · normal"; no drain with
    // "unmeasured" gives "Last night — · on the charger".
    const QString value = summary.drain ? shown(*summary.drain) : emDash;
    return title(summary) + QLatin1Char(' ') + value + QStringLiteral(" \u00B7 ") + verdictName(summary.verdict);
}

QString NightText::cause(const NightSummary& summary) const
{
    // The count sentence is built up front for both cause branches; a missing count reads as 0 ("0
    // times.").
    const QString count = number(summary.causeCount.value_or(0)) + piece(arabic, Piece::causeAfterCount);
    // Comparing an absent optional with a string gives false. Any wake source whose name is not
    // "bluetooth", an absent name included, is told as the network.
    if (summary.cause == QStringLiteral("wake_source")) {
        if (summary.causeName == QStringLiteral("bluetooth"))
            return piece(arabic, Piece::causeBluetooth) + count;
        return piece(arabic, Piece::causeNetwork) + count;
    }
    // A requester without a name falls through to the no-cause sentence.
    if (summary.cause == QStringLiteral("wake_requester") && summary.causeName) {
        return friendlyName(*summary.causeName, arabic) + piece(arabic, Piece::causeRequesterAfterName) + count;
    }
    return piece(arabic, Piece::noCause);
}

QString NightText::brief(const NightSummary& summary) const
{
    QStringList sentences;
    // Example: drain 9, seconds 28800 and verdict "high" give "The battery lost 9% in 8h 0m, more
    // than usual."
    if (summary.drain) {
        sentences.append(loss(*this, summary)
                         + piece(arabic,
                                 summary.verdict == QLatin1String("normal") ? Piece::lossNormal
                                                                             : Piece::lossAboveUsualBrief));
    }
    if (summary.keptAwake())
        sentences.append(piece(arabic, Piece::screenOffBrief) + number(*summary.darkDrain) + QStringLiteral("%."));
    // With neither a drain nor a kept-awake cost, the short form falls back to the one line
    // without the holder's name.
    if (sentences.isEmpty())
        return line(summary, false);
    return sentences.join(QLatin1Char(' '));
}

QString NightText::body(const NightSummary& summary) const
{
    QStringList sentences;
    if (summary.drain) {
        // Only a "normal" verdict skips the cause. Every other verdict takes the above-usual
        // wording and adds a cause sentence.
        if (summary.verdict == QLatin1String("normal")) {
            sentences.append(loss(*this, summary) + piece(arabic, Piece::lossNormal));
        } else {
            // The rate shown is usualPerHour with at most two significant digits, so 1.234 reads
            // "1.2".
            sentences.append(loss(*this, summary) + piece(arabic, Piece::lossAboveUsualBeforeRate)
                             + NumberText::significant(summary.usualPerHour, 2)
                             + piece(arabic, Piece::lossAboveUsualAfterRate));
            sentences.append(cause(summary));
        }
    }
    // The screen-off sentence also needs darkSeconds; a kept-awake night without it adds nothing
    // here.
    if (summary.keptAwake() && summary.darkSeconds) {
        sentences.append(friendlyName(*summary.darkHolder, arabic)
                         + piece(arabic, Piece::screenOffAfterHolder) + duration(*summary.darkSeconds)
                         + piece(arabic, Piece::screenOffAfterDuration) + number(*summary.darkDrain)
                         + QStringLiteral("%."));
    }
    // Sentences are joined with single spaces; with none, the body is empty.
    return sentences.join(QLatin1Char(' '));
}

QString NightText::duration(std::int64_t seconds) const
{
    // Example: 3599 gives "59m", 3600 gives "1h 0m" and 25500 gives "7h 5m"; any negative length
    // reads "0m".
    const std::int64_t length = seconds < 0 ? 0 : seconds;
    const QString minutes = number(length / 60 % 60) + piece(arabic, Piece::durationMinutes);
    if (length < 3600)
        return minutes;
    return number(length / 3600) + piece(arabic, Piece::durationHours) + minutes;
}

QString NightText::drop(std::int64_t points)
{
    // A positive number of points is a loss and takes the minus sign; a gain takes '+', so -3
    // reads "+3%".
    if (points > 0)
        return minusSign + number(points) + QLatin1Char('%');
    if (points == 0)
        return QStringLiteral("0%");
    // The magnitude, also of the most negative number.
    return QLatin1Char('+') + QString::number(0 - static_cast<std::uint64_t>(points)) + QLatin1Char('%');
}

} // namespace quillmere
