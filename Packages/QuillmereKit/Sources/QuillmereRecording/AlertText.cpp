/*
 * Turns battery findings into the title, body and, for the high-draw alert alone, the brief of an
 * Alert, with Arabic or English words chosen on each call through arabic(). Numbers go through
 * whole() and fixed(), so they come out in ASCII digits whatever the locale. highDraw() builds its
 * text from three helpers: rise() compares the draw with the usual one, source() names the apps
 * behind it, and timeLeft() gives the time left. Each optional part drops out when its field is
 * empty.
 */
#include "QuillmereRecording/AlertText.h"

#include "QuillmereCore/ProcessNames.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <iterator>

namespace quillmere {

namespace {

QString whole(std::int64_t value)
{
    // QString::number writes plain ASCII digits with a leading minus and no group separators.
    return QString::number(value);
}

// value with `decimals` fraction digits, rounded as printf's "%.<decimals>f"
// rounds (an exact half goes to the even neighbour), always with a "." mark.
QString fixed(double value, int decimals)
{
    char text[400]; // room for the largest double written out in full
    const auto result = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, decimals);
    // to_chars writes no terminator, so the length is result.ptr minus the buffer start; the text
    // is all ASCII, so reading it as Latin-1 keeps it exactly.
    return QString::fromLatin1(text, result.ptr - text);
}

} // namespace

Alert AlertText::health(std::int64_t previous, std::int64_t current) const
{
    if (arabic())
        return {QStringLiteral("تغيّرت صحة البطارية"),
                QStringLiteral("أصبحت ") + whole(current) + QStringLiteral("% بعد أن كانت ") + whole(previous) + QStringLiteral("%."), std::nullopt};
    // The third member stays empty, as in every alert here but the high-draw one.
    return {QStringLiteral("Battery health changed"),
            QStringLiteral("It’s now ") + whole(current) + QStringLiteral("%, from ") + whole(previous) + QStringLiteral("%."), std::nullopt};
}

Alert AlertText::cycles(std::int64_t previous, std::int64_t current) const
{
    if (arabic())
        return {QStringLiteral("دورة شحن رقم ") + whole(current),
                QStringLiteral("أتمّت البطارية دورة شحن كاملة أخرى (من ") + whole(previous) + QStringLiteral(" إلى ") + whole(current)
                    + QStringLiteral(")."),
                std::nullopt};
    return {QStringLiteral("Battery cycle ") + whole(current),
            QStringLiteral("The battery finished another full cycle (") + whole(previous) + QStringLiteral(" → ") + whole(current) + QStringLiteral(")."),
            std::nullopt};
}

Alert AlertText::condition(const QString& previous, const QString& current) const
{
    if (arabic())
        return {QStringLiteral("تغيّرت حالة البطارية"), QStringLiteral("يقول macOS الآن «") + current + QStringLiteral("» (وكان «") + previous + QStringLiteral("»)."),
                std::nullopt};
    return {QStringLiteral("Battery condition changed"), QStringLiteral("macOS now says “") + current + QStringLiteral("” (was “") + previous + QStringLiteral("”)."),
            std::nullopt};
}

Alert AlertText::low(std::int64_t charge, std::int64_t threshold) const
{
    if (arabic())
        return {QStringLiteral("البطارية قاربت على النفاد"),
                QStringLiteral("بقي ") + whole(charge) + QStringLiteral("%، وهو أقل من حد التنبيه الذي ضبطته ") + whole(threshold) + QStringLiteral("%."),
                std::nullopt};
    // Both numbers are only printed: whether charge is really below threshold is left to the
    // caller.
    return {QStringLiteral("Battery low"), whole(charge) + QStringLiteral("% left, below your ") + whole(threshold) + QStringLiteral("% alert."),
            std::nullopt};
}

Alert AlertText::highDraw(const HighDraw& finding) const
{
    const QString risePhrase = rise(finding);
    const std::optional<QString> sourcePhrase = source(finding);
    const std::optional<QString> time = timeLeft(finding);

    // The body is rise, then source after a comma, a full stop, then time left; the brief leaves
    // out the source and ends by asking to open the app. For example, "3× your usual power for 5
    // minutes, mostly Xcode. About 1h 5m left at this pace."
    QString body = risePhrase;
    if (sourcePhrase)
        body += (arabic() ? QStringLiteral("، ") : QStringLiteral(", ")) + *sourcePhrase;
    body += u'.';
    QStringList brief {risePhrase + u'.'};
    if (time) {
        body += u' ' + *time;
        brief << *time;
    }
    brief << (arabic() ? QStringLiteral("افتح Quillmere لتعرف السبب.") : QStringLiteral("Open Quillmere to see why."));
    return {arabic() ? QStringLiteral("البطارية تنفد بسرعة") : QStringLiteral("Battery draining fast"), body, brief.join(u' ')};
}

QString AlertText::rise(const HighDraw& finding) const
{
    // With no usual draw, or one at or below zero, there is no ratio to take, so the mean is shown
    // in whole watts; 12.5 W rounds to even and reads "12 W".
    if (!finding.usual || *finding.usual <= 0)
        return fixed(finding.watts, 0) + (arabic() ? QStringLiteral(" واط منذ 5 دقائق") : QStringLiteral(" W for 5 minutes"));

    const double ratio = finding.watts / *finding.usual;
    // Under 1.75 times the usual draw the rise is a percentage: 9 W against a usual 6 W is a ratio
    // of 1.5, which reads "50% above".
    if (ratio < 1.75) {
        const auto percent = whole(static_cast<std::int64_t>(std::round((ratio - 1) * 100)));
        return arabic() ? QStringLiteral("استهلاك أعلى من المعتاد بنسبة ") + percent + QStringLiteral("% منذ 5 دقائق")
                        : percent + QStringLiteral("% above your usual power for 5 minutes");
    }
    // Large rises are told to the nearest half: "2.5×", "3×".
    const double times = std::round(2 * ratio) * 0.5;
    // Ratios from 1.75 up to but not including 2.25 round to 2 and read as "Twice": for 1.75, 2 ×
    // 1.75 = 3.5 rounds to 4, and 4 × 0.5 = 2.
    if (times == 2)
        return arabic() ? QStringLiteral("ضعف استهلاكك المعتاد منذ 5 دقائق") : QStringLiteral("Twice your usual power for 5 minutes");
    // Whole multiples print with no fraction ("3×"), halves with one digit ("2.5×").
    const QString factor = times == std::trunc(times) ? fixed(times, 0) : fixed(times, 1);
    return arabic() ? factor + QStringLiteral(" أضعاف استهلاكك المعتاد منذ 5 دقائق")
                    : factor + QStringLiteral("× your usual power for 5 minutes");
}

std::optional<QString> AlertText::source(const HighDraw& finding) const
{
    if (!finding.app)
        return std::nullopt;
    const QString mostly = arabic() ? QStringLiteral("أغلبه من ") : QStringLiteral("mostly ");
    // An app that is not a named system process is shown as the grouping named it.
    if (!ProcessNames::isNamed(*finding.app))
        return mostly + *finding.app;
    // A named system process gets its plain name in the alert's language and a macOS tag. A
    // runner-up, which is never a named process, goes first.
    const QString named = ProcessNames::plain(*finding.app, language) + QStringLiteral(" (macOS)");
    if (!finding.runnerUp)
        return mostly + named;
    return mostly + *finding.runnerUp + (arabic() ? QStringLiteral(" و") : QStringLiteral(" and ")) + named;
}

std::optional<QString> AlertText::timeLeft(const HighDraw& finding) const
{
    if (!finding.hoursLeft)
        return std::nullopt;
    // Hours turn into whole minutes before they are split: 1.09 h is 65.4 minutes, which rounds to
    // 65 and reads "1h 5m"; 0.5 h reads "30m".
    const auto minutes = static_cast<std::int64_t>(std::round(*finding.hoursLeft * 60));
    QString duration;
    if (minutes < 60)
        duration = whole(minutes) + (arabic() ? QStringLiteral(" د") : QStringLiteral("m"));
    else if (arabic())
        duration = whole(minutes / 60) + QStringLiteral(" س ") + whole(minutes % 60) + QStringLiteral(" د");
    else
        duration = whole(minutes / 60) + QStringLiteral("h ") + whole(minutes % 60) + QStringLiteral("m");
    return arabic() ? QStringLiteral("يتبقى نحو ") + duration + QStringLiteral(" بهذا المعدل.")
                    : QStringLiteral("About ") + duration + QStringLiteral(" left at this pace.");
}

} // namespace quillmere
