/*
 * Turns one BatteryEntry and a widget size into the colours, texts and maps that the QML layout
 * reads as properties. Each getter derives its value afresh from the entry's optional snapshot on
 * every read. Most getters go through snapshot(), which is null when the entry has none, and fall
 * back to empty or neutral values then. The single-shot m_tick timer re-emits changed() just past
 * each whole minute of the reading's age, so the age text counts on, and scheduleTick() re-arms it
 * after every tick and every new entry. Whether a reading is delayed depends on the entry's date,
 * while the shown age uses the injected clock.
 */
#include "BatteryWidgetView.h"

#include "Palette.h"
#include "WidgetBackground.h"
#include "WholeSeconds.h"

#include "QuillmereCore/NightText.h"
#include "QuillmereCore/NumberText.h"
#include "Shared/BatteryCell.h"
#include "Shared/SymbolItem.h"

#include <QQmlEngine>

#include <cmath>

namespace quillmere {
namespace {

// Arabic counts from 3 to 10 (and 103 to 110 …) take the plural; others the singular.
bool arabicFew(std::int64_t count)
{
    // The remainder keeps the sign of count, so a negative count gives a negative rest and takes
    // the singular; 105 gives a rest of 5 and the plural.
    const std::int64_t rest = count % 100;
    return rest >= 3 && rest <= 10;
}

// QString::number writes Latin digits, so the Arabic texts carry them too.
QString countText(std::int64_t count)
{
    return QString::number(count);
}

} // namespace

BatteryWidgetView::BatteryWidgetView(BatteryEntry entry, WidgetFamily family, std::function<double()> now,
                                     QObject* parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_family(family)
    , m_now(std::move(now))
{
    // Registers before any window loads QML; after the first view the call does nothing more.
    registerViewTypes();
    // Single shot, because the timeout handler re-arms it with a freshly computed wait, which
    // keeps the ticks on the reading's own minute boundaries.
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        emit changed();
        scheduleTick();
    });
    scheduleTick();
}

void BatteryWidgetView::setEntry(BatteryEntry entry)
{
    m_entry = std::move(entry);
    emit changed();
    // A new reading moves the minute boundaries, so the tick is rescheduled; a snapshot-less or
    // delayed entry leaves it stopped.
    scheduleTick();
}

void BatteryWidgetView::setFamily(WidgetFamily family)
{
    // Only the size changes, and the age schedule does not depend on it, so the timer is left as
    // it is.
    if (family == m_family)
        return;
    m_family = family;
    emit changed();
}

void BatteryWidgetView::registerViewTypes()
{
    // A function-local static is initialised once, even with concurrent callers, so the types are
    // registered a single time however many views are built.
    static const bool registered = [] {
        qmlRegisterType<SymbolItem>("Quillmere", 1, 0, "SymbolIcon");
        qmlRegisterType<WidgetBackground>("Quillmere", 1, 0, "WidgetBackground");
        BatteryCell::registerType();
        return true;
    }();
    Q_UNUSED(registered);
}

const WidgetSnapshot* BatteryWidgetView::snapshot() const
{
    // Points into m_entry, so the pointer is valid only until setEntry replaces the entry.
    return m_entry.snapshot ? &*m_entry.snapshot : nullptr;
}

WidgetStrings BatteryWidgetView::text() const
{
    return WidgetStrings {rightToLeft()};
}

bool BatteryWidgetView::hasSnapshot() const
{
    return snapshot() != nullptr;
}

bool BatteryWidgetView::small() const
{
    return m_family == WidgetFamily::systemSmall;
}

bool BatteryWidgetView::rightToLeft() const
{
    // Arabic is the only language tested; without a snapshot the layout stays left to right.
    return snapshot() && snapshot()->language == Language::arabic;
}

QString BatteryWidgetView::connectText() const
{
    return text()(QStringLiteral("connect"));
}

QColor BatteryWidgetView::glow() const
{
    if (!snapshot())
        return Qt::transparent;
    QColor glow = snapshot()->current.plugged ? Palette::mint() : Palette::blue();
    // A faint alpha of 0.14; without a snapshot the colour is fully transparent, and
    // WidgetBackground then paints no glow.
    glow.setAlphaF(0.14f);
    return glow;
}

bool BatteryWidgetView::delayed() const
{
    // Example: a reading with ts 1000 and staleAfter 600 is not delayed in an entry dated 3400
    // (2400 is not greater than 2400) but is delayed in one dated 3401, which is exactly
    // Provider::delayedMoment. The test uses the entry's date, not the clock, so the view flips
    // only when it gets an entry dated at or after that moment.
    const WidgetSnapshot* shown = snapshot();
    if (!shown)
        return true;
    // In doubles: a damaged snapshot's figures must not overflow.
    return m_entry.date - double(shown->current.ts) > double(shown->staleAfter) + double(delayedAfterStale);
}

QString BatteryWidgetView::ageText() const
{
    if (delayed())
        return text()(QStringLiteral("delayed"));
    // The live clock is used here, so the text moves between entries; delayed() being false
    // guarantees a snapshot.
    return ageText(m_now() - double(snapshot()->current.ts), rightToLeft());
}

QString BatteryWidgetView::ageText(double seconds, bool arabic)
{
    // Written as a negated comparison, so NaN, negative and sub-minute ages all fall to "now".
    if (!(seconds >= 60))
        return arabic ? QStringLiteral("الآن") : QStringLiteral("now");
    struct Unit {
        double seconds;
        const char* english;
        const char* englishPlural;
        const char16_t* arabicOne;
        const char16_t* arabicFew;
    };
    // Ordered from the largest unit down, so the first unit the age reaches wins.
    static const Unit units[] = {
        {86400, " day ago", " days ago", u" يوم", u" أيام"},
        {3600, " hr ago", " hr ago", u" ساعة", u" ساعات"},
        {60, " min ago", " min ago", u" دقيقة", u" دقائق"},
    };
    // Example: 7300 seconds skips the day, divides by 3600 to 2.03, floors to 2 and gives "2 hr
    // ago". Any age of 60 or more reaches the minute unit, so the loop returns for every age that
    // passed the first test.
    for (const Unit& unit : units) {
        if (seconds < unit.seconds)
            continue;
        // Only what a 64-bit count holds; beyond it the age is a damaged date anyway.
        const double count = std::floor(std::min(seconds / unit.seconds, 1e15));
        const std::int64_t whole = static_cast<std::int64_t>(count);
        // Arabic puts its prefix before the number and picks the unit form through arabicFew.
        if (arabic)
            return QStringLiteral("قبل ") + countText(whole)
                + QString::fromUtf16(arabicFew(whole) ? unit.arabicFew : unit.arabicOne);
        // English takes the singular only for exactly 1; hours and minutes use the same text
        // either way.
        return countText(whole) + QLatin1String(whole == 1 ? unit.english : unit.englishPlural);
    }
    return {};
}

void BatteryWidgetView::scheduleTick()
{
    m_tick.stop();
    // A missing snapshot has no age to count, and a delayed entry shows the fixed delay text
    // instead.
    if (!snapshot() || delayed())
        return;
    // Just past the next whole minute of the reading's age.
    const double age = m_now() - double(snapshot()->current.ts);
    // Example: an age of 125 s gives fmod 5 and a wait of 55 s. A reading 10 s in the future waits
    // those 10 s, until its age reaches zero. The wait is capped at 60 s and padded by 20 ms, so
    // the tick lands just past the boundary rather than just before it.
    const double untilNext = age < 0 ? -age : 60 - std::fmod(age, 60);
    m_tick.start(int(std::min(untilNext, 60.0) * 1000) + 20);
}

int BatteryWidgetView::charge() const
{
    // Truncated to int; 0 when there is nothing to show.
    return snapshot() ? int(snapshot()->current.charge) : 0;
}

QString BatteryWidgetView::modeKey() const
{
    if (!snapshot())
        return {};
    // The result is a key, looked up through WidgetStrings in modeMap.
    return snapshot()->current.isHeldAtChargeLimit() ? QStringLiteral("At charge limit") : snapshot()->mode;
}

QColor BatteryWidgetView::modeColor() const
{
    return snapshot() && snapshot()->current.plugged ? Palette::mint() : Palette::blue();
}

QColor BatteryWidgetView::cellTint() const
{
    if (!snapshot())
        return Palette::mint();
    const CurrentReading& current = snapshot()->current;
    if (current.plugged)
        return Palette::mint();
    // On battery: 10 or less is red, above 20 is mint, and anything between, such as 15, is amber.
    if (current.charge <= 10)
        return Palette::red();
    if (current.charge > 20)
        return Palette::mint();
    return Palette::amber();
}

std::optional<NightSummary> BatteryWidgetView::recentNight() const
{
    // An unmeasured night is never shown.
    if (!snapshot() || !snapshot()->night || snapshot()->night->verdict == QLatin1String("unmeasured"))
        return std::nullopt;
    // A night so far from the entry that the difference leaves 64 bits is no recent one.
    const std::optional<std::int64_t> entrySeconds = WholeSeconds::truncated(m_entry.date);
    std::int64_t since = 0;
    // Example: an entry at 100000 and a night ending at 30000 give 70000 seconds, within
    // recentNightSeconds, so the night shows; 72000 or more hides it.
    if (!entrySeconds || __builtin_sub_overflow(*entrySeconds, snapshot()->night->toTs, &since))
        return std::nullopt;
    if (since > recentNightSeconds)
        return std::nullopt;
    return snapshot()->night;
}

QColor BatteryWidgetView::healthColor(std::int64_t health)
{
    // Example: 79 gives amber and 69 gives red.
    if (health >= 80)
        return Qt::white;
    if (health >= 70)
        return Palette::amber();
    return Palette::red();
}

std::optional<QString> BatteryWidgetView::duration(double hours, bool arabic)
{
    // Rounds to whole minutes; NaN, infinite or out-of-range hours give none. Example: 2.5 h is
    // 150 minutes, split into 2 and 30 for "2h 30m"; 0.75 h is 45 minutes for "45m".
    const std::optional<std::int64_t> rounded = WholeSeconds::truncated(std::round(hours * 60));
    if (!rounded)
        return std::nullopt;
    const std::int64_t minutes = *rounded;
    const std::int64_t h = minutes / 60;
    const std::int64_t m = minutes % 60;
    if (arabic) {
        if (minutes >= 60)
            return countText(h) + QStringLiteral(" س ") + countText(m) + QStringLiteral(" د");
        return countText(m) + QStringLiteral(" د");
    }
    if (minutes >= 60)
        return countText(h) + QStringLiteral("h ") + countText(m) + QStringLiteral("m");
    return countText(m) + QStringLiteral("m");
}

std::vector<BatteryWidgetView::Metric> BatteryWidgetView::metrics() const
{
    if (!snapshot())
        return {};
    const WidgetSnapshot& shown = *snapshot();
    const CurrentReading& current = shown.current;
    const WidgetStrings strings = text();
    // The em dash stands for any figure the snapshot lacks.
    const QString dash = QStringLiteral("\u2014");

    Metric health {QStringLiteral("health"), strings(QStringLiteral("health")), countText(current.health),
                   QStringLiteral("%"), healthColor(current.health)};
    Metric cycles {QStringLiteral("cycles"), strings(QStringLiteral("cycles")),
                   current.cycles ? countText(*current.cycles) : dash,
                   current.designCycles ? QStringLiteral("/") + countText(*current.designCycles) : QString(),
                   Qt::white};
    Metric power {QStringLiteral("power"), strings(QStringLiteral("power")),
                  shown.powerWatts ? NumberText::fixed(*shown.powerWatts, 1) : dash,
                  shown.powerWatts ? QStringLiteral("W") : QString(), Qt::white};
    std::optional<QString> left;
    // Time left shows only on battery; when plugged in or unknown, the tile keeps the dash in the
    // tertiary colour.
    if (shown.hoursLeft && !current.plugged)
        left = duration(*shown.hoursLeft, rightToLeft());
    Metric timeLeft {QStringLiteral("left"), strings(QStringLiteral("left")), left.value_or(dash), QString(),
                     left ? QColor(Qt::white) : Palette::tertiary()};
    return {health, cycles, power, timeLeft};
}

QVariantMap BatteryWidgetView::paletteMap() const
{
    return {
        {QStringLiteral("backgroundTop"), Palette::backgroundTop()},
        {QStringLiteral("backgroundBottom"), Palette::backgroundBottom()},
        {QStringLiteral("secondary"), Palette::secondary()},
        {QStringLiteral("tertiary"), Palette::tertiary()},
        {QStringLiteral("tile"), Palette::tile()},
        {QStringLiteral("mint"), Palette::mint()},
        {QStringLiteral("amber"), Palette::amber()},
        {QStringLiteral("blue"), Palette::blue()},
        {QStringLiteral("red"), Palette::red()},
    };
}

QVariantMap BatteryWidgetView::headerMap() const
{
    // Computed once, so the dot and the age colour always agree.
    const bool late = delayed();
    return {
        {QStringLiteral("device"), small() ? QString() : text()(QStringLiteral("device"))},
        {QStringLiteral("dot"), late ? Palette::amber() : Palette::mint()},
        {QStringLiteral("age"), ageText()},
        {QStringLiteral("ageColor"), late ? Palette::amber() : Palette::tertiary()},
    };
}

QVariantMap BatteryWidgetView::modeMap() const
{
    return {{QStringLiteral("text"), text()(modeKey())}, {QStringLiteral("color"), modeColor()}};
}

QVariantMap BatteryWidgetView::nightMap() const
{
    const std::optional<NightSummary> night = recentNight();
    if (!night)
        return {};
    const bool unusual = night->isUnusual();
    // The unusual flag both switches to the filled moon symbol and tints the line amber.
    return {
        {QStringLiteral("symbol"), unusual ? QStringLiteral("moon.zzz.fill") : QStringLiteral("moon.zzz")},
        {QStringLiteral("text"), NightText(snapshot()->language).line(*night, true)},
        {QStringLiteral("color"), unusual ? Palette::amber() : Palette::secondary()},
    };
}

QVariantMap BatteryWidgetView::healthMap() const
{
    if (!snapshot())
        return {};
    const CurrentReading& current = snapshot()->current;
    const WidgetStrings strings = text();
    return {
        {QStringLiteral("title"), strings(QStringLiteral("health"))},
        {QStringLiteral("figure"), countText(current.health) + QStringLiteral("%")},
        {QStringLiteral("figureColor"), healthColor(current.health)},
        {QStringLiteral("cycles"), current.cycles ? countText(*current.cycles) : QStringLiteral("\u2014")},
        {QStringLiteral("unit"), strings(QStringLiteral("cycles.unit"))},
    };
}

QVariantList BatteryWidgetView::metricList() const
{
    QVariantList list;
    // Flattens each Metric into a map under the keys the property lists, in the order metrics()
    // returns them.
    for (const Metric& metric : metrics()) {
        list.append(QVariantMap {
            {QStringLiteral("name"), metric.name},
            {QStringLiteral("title"), metric.title},
            {QStringLiteral("value"), metric.value},
            {QStringLiteral("unit"), metric.unit},
            {QStringLiteral("tint"), metric.tint},
        });
    }
    return list;
}

} // namespace quillmere
