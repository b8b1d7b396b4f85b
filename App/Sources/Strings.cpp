/*
 * Turns keys into Arabic or English text and formats numbers, durations and dates for the chosen
 * Language. The constant rows table becomes, on first use, a hash keyed by key. operator() looks a
 * key up, and format fills the text's placeholders from a QVariantList. Integers and dates pass
 * through withLatinDigits, because Qt's Arabic locale writes other digits, and locale() picks the
 * locale they use. lookup, formatted, wattsText and durationText forward to operator(), format,
 * watts and duration with the same result.
 */
#include "Strings.h"

#include "QuillmereCore/NumberText.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <iterator>

namespace quillmere {
namespace {

// One translation entry, holding pointers to static UTF-16 literals. These are turned into QString
// only when table() or keys() reads them.
struct Row {
    // Several keys are the English text itself, such as "On battery", so an unknown key returned
    // as is still reads as English.
    const char16_t* key;
    const char16_t* ar;
    const char16_t* en;
};

// One row per key, the Arabic text first. Placeholders are filled by
// Strings::format: "%@" a text, "%d" an integer, "%.1f" one decimal, "%%" a
// percent sign; "feedback.placeholder" and "s.limit.note" hold a bare "%" and
// are shown as they are. Names of the product, of macOS and its parts
// ("Dock", "Finder", "Login Items" aside) stay in Latin letters in Arabic.
// U+00B7 is the middle dot, U+2019 the typographic apostrophe.
constexpr Row rows[] = {
    {u"title", u"Quillmere", u"Quillmere"},
    {u"waiting", u"في انتظار القراءة الأولى", u"Waiting for the first reading"},
    {u"update.window.title", u"تحديث البرنامج", u"Software Update"},
    {u"update.checking", u"جارٍ البحث عن تحديثات…", u"Checking for updates…"},
    {u"update.available", u"يتوفر إصدار جديد من Quillmere", u"A new version of Quillmere is available"},
    {u"update.version", u"الإصدار %@ (البناء %@)", u"Version %@ (build %@)"},
    {u"update.upToDate", u"Quillmere محدَّث.", u"Quillmere is up to date."},
    {u"update.installing", u"جارٍ تنزيل التحديث والتحقق منه…", u"Downloading and checking the update…"},
    {u"update.restarting", u"تم التثبيت. يُعاد تشغيل Quillmere الآن.", u"Installed. Quillmere restarts now."},
    {u"update.checkFailed", u"تعذّر البحث عن تحديثات.", u"Could not check for updates."},
    {u"update.install", u"تثبيت", u"Install"},
    {u"update.later", u"لاحقاً", u"Later"},
    {u"update.close", u"إغلاق", u"Close"},
    {u"update.releasePage", u"فتح صفحة الإصدار", u"Open Release Page"},
    {u"update.error.notUsersToWrite", u"مجلد Quillmere ليس ملكك لتغييره. احصل على الإصدار الجديد من صفحة الإصدار.",
     u"Quillmere’s folder is not yours to change. Get the new version from its release page."},
    {u"update.error.noPublicKey", u"لا تحمل هذه النسخة من Quillmere مفتاحاً للتحقق من التحديثات.",
     u"This copy of Quillmere has no key to check updates with."},
    {u"update.error.notHttps", u"عنوان التحديث غير آمن (ليس HTTPS).", u"The update’s address is not secure (not HTTPS)."},
    {u"update.error.download", u"تعذّر تنزيل التحديث.", u"The update could not be downloaded."},
    {u"update.error.signature", u"توقيع التحديث غير مطابق، فلم يُثبَّت.", u"The update’s signature does not match. It was not installed."},
    {u"update.error.unpack", u"تعذّر فك ضغط التحديث.", u"The update could not be unpacked."},
    {u"update.error.content", u"لا يحتوي التحديث على الإصدار المعروض من Quillmere.",
     u"The update does not hold the offered version of Quillmere."},
    {u"update.error.swap", u"تعذّر أن يحلّ الإصدار الجديد محلّ القديم.", u"The new version could not replace the old one."},
    {u"diagnostics.failed", u"لم تُحفَظ بيانات التشخيص.", u"The diagnostics were not saved."},
    {u"welcome.title", u"مرحباً بك في Quillmere", u"Welcome to Quillmere"},
    {u"welcome.tagline", u"اعرف ما الذي يستنزف بطارية الماك، ولماذا.", u"See what drains your Mac’s battery, and why."},
    {u"welcome.f.apps.title", u"التطبيقات وراء الاستهلاك", u"The apps behind the drain"},
    {u"welcome.f.apps.body", u"كم أخذ كل تطبيق من بطارية اليوم، دقيقة بدقيقة.",
     u"How much of today’s battery each app took, minute by minute."},
    {u"welcome.f.sleep.title", u"ما يحدث أثناء النوم", u"What happens while it sleeps"},
    {u"welcome.f.sleep.body", u"ما فقدته البطارية أثناء الليل، وهل هذا طبيعي، وما الذي أيقظ الماك.",
     u"What the battery lost overnight, whether that’s normal, and what woke the Mac."},
    {u"welcome.f.health.title", u"صحة البطارية", u"Battery health"},
    {u"welcome.f.health.body", u"السعة والدورات والحرارة والشاحن، وكيف تتغير مع الوقت.",
     u"Capacity, cycles, heat and the charger, and how they change over time."},
    {u"welcome.f.perf.title", u"أداء الماك", u"Mac performance"},
    {u"welcome.f.perf.body", u"المعالج والذاكرة والحرارة الآن، وما يعمل في الخلفية.",
     u"Processor, memory and heat right now, and what runs in the background."},
    {u"welcome.privacy", u"بياناتك تبقى على هذا الماك.", u"Your data stays on this Mac."},
    {u"welcome.next", u"متابعة", u"Continue"},
    {u"welcome.back", u"رجوع", u"Back"},
    {u"welcome.setup", u"إعداد Quillmere", u"Set up Quillmere"},
    {u"welcome.sub", u"أربع خطوات صغيرة، ثم يعمل Quillmere وحده.", u"Four small steps, then Quillmere runs on its own."},
    {u"welcome.agent.title", u"التسجيل في الخلفية", u"Recording in the background"},
    {u"welcome.agent.body",
     u"يقرأ Quillmere البطارية كل دقيقة، حتى والتطبيق مغلق. قد يطلب منك macOS السماح له في عناصر تسجيل الدخول.",
     u"Quillmere reads the battery every minute, even with the app closed. macOS may ask you to allow it in Login "
     u"Items."},
    {u"welcome.agent.on", u"يعمل", u"Running"},
    {u"welcome.agent.approve", u"فتح عناصر تسجيل الدخول", u"Open Login Items"},
    {u"welcome.notify.title", u"الإشعارات", u"Notifications"},
    {u"welcome.notify.body",
     u"ينبّهك Quillmere عند انخفاض الشحن، وعندما يستهلك تطبيق طاقة كبيرة، وعند تغيّر صحة البطارية. اختر ما "
     u"تريد في الإعدادات.",
     u"Quillmere tells you when the charge runs low, when an app draws a lot of power and when the battery’s health "
     u"changes. Choose which in Settings."},
    {u"welcome.notify.allow", u"السماح بالإشعارات", u"Allow notifications"},
    {u"welcome.notify.on", u"مسموح بها", u"Allowed"},
    {u"welcome.notify.denied", u"فتح إعدادات الإشعارات", u"Open notification settings"},
    {u"welcome.place.title", u"أين يظهر Quillmere؟", u"Where should Quillmere show?"},
    {u"welcome.place.body",
     u"شريط القوائم في الأعلى يعرض البطارية بنقرة واحدة؛ والـ Dock يعمل مثل أي تطبيق. غيّر ذلك لاحقاً من "
     u"الإعدادات › المظهر.",
     u"The menu bar at the top gives a quick look at the battery in one click; the Dock works like any app. Change "
     u"it later in Settings › Appearance."},
    {u"welcome.widget.title", u"الـ widget على سطح المكتب", u"The desktop widget"},
    {u"welcome.widget.body", u"انقر بالزر الأيمن على سطح المكتب ← تعديل الأدوات ← ابحث عن Quillmere.",
     u"Right-click the desktop → Edit Widgets → search for Quillmere."},
    {u"welcome.widget.where", u"يظهر على سطح المكتب في نافذة صغيرة خاصة به؛ اسحبه إلى حيث تشاء.",
     u"It sits on your desktop in a small window of its own; drag it wherever you like."},
    {u"welcome.widget.show", u"إظهاره على سطح المكتب", u"Show on desktop"},
    {u"welcome.widget.on", u"على سطح المكتب", u"On your desktop"},
    {u"welcome.widget.missing", u"لا يتضمن هذا الإصدار من Quillmere مضيف الـ widget، فلا يمكن عرضه.",
     u"This copy of Quillmere has no widget host, so the widget can’t be shown."},
    {u"welcome.widget.failed", u"تعذّر تشغيل الـ widget. حاول مرة أخرى.",
     u"The widget could not be started. Try again."},
    {u"welcome.history.log",
     u"سجلّك منذ %@ موجود هنا، أُعيد بناؤه من سجل الطاقة في macOS: الشحن والشاحن والنوم. طاقة التطبيقات "
     u"والواط تبدأ من الآن.",
     u"Your history since %@ is already here, rebuilt from macOS’s power log: charge, charger and sleep. App energy "
     u"and watts start now."},
    {u"welcome.history.legacy", u"سجلّك منذ %@ موجود هنا، نُقل من Tessivane.",
     u"Your history since %@ is already here, brought over from Tessivane."},
    {u"welcome.start", u"ابدأ", u"Get started"},
    {u"diagnostics.export", u"تصدير تقرير التشخيص…", u"Export diagnostics report…"},
    {u"diagnostics.help",
     u"ملف فيه طراز الماك وما يقرؤه Quillmere منه، من دون تطبيقاتك أو سجلّك. أرسله إلينا إذا بدت قراءة "
     u"غير صحيحة.",
     u"A file with your Mac’s model and what Quillmere reads from it, without your apps or history. Send it to us "
     u"if a reading looks wrong."},
    {u"noBattery.title", u"Quillmere للماك بوك فقط", u"Quillmere is for MacBooks"},
    {u"noBattery.body", u"لا توجد بطارية في هذا الماك، فلا شيء يتابعه Quillmere. لا شيء يعمل في الخلفية.",
     u"This Mac has no battery, so there is nothing for Quillmere to track. Nothing runs in the background."},
    {u"delayed", u"القراءة متأخرة", u"Reading delayed"},
    {u"live", u"مباشر", u"Live"},
    {u"live.help", u"الأرقام حالية. انقر للتفاصيل.", u"The figures are current. Click for details."},
    {u"delayed.help", u"آخر قراءة متأخرة. انقر لمعرفة ما يعنيه ذلك.",
     u"The last reading is late. Click to see what that means."},
    {u"live.why", u"آخر قراءة %@. يقرأ Quillmere البطارية كل دقيقة وكلما تغيّرت الطاقة.",
     u"Last reading %@. Quillmere reads the battery every minute and whenever the power changes."},
    {u"delayed.why",
     u"آخر قراءة %@؛ تصل قراءة كل دقيقة. يحدث هذا عادةً لدقيقة أو دقيقتين بعد استيقاظ الماك ويزول وحده؛ وإذا "
     u"استمر، يعيد Quillmere تشغيل المسجّل خلال دقائق.",
     u"Last reading %@; one comes every minute. This usually happens for a minute or two after the Mac wakes and "
     u"clears by itself; if it lasts, Quillmere restarts its recorder within a few minutes."},
    {u"power", u"الاستهلاك", u"Drawing"},
    {u"timeLeft", u"الوقت المتبقي (تقديري)", u"Time left (est.)"},
    {u"perHour", u"%.1f%% في الساعة", u"%.1f%% / h"},
    {u"held", u"لا يشحن عند %d%%", u"Not charging at %d%%"},
    {u"held.limit", u"عند حد الشحن %d%%", u"At %d%% limit"},
    {u"At charge limit", u"عند حد الشحن", u"At charge limit"},
    {u"full", u"ممتلئة", u"Full"},
    {u"toFull", u"الوقت حتى الامتلاء", u"Time to full"},
    {u"estimating", u"جارٍ التقدير…", u"Estimating…"},
    {u"limit", u"الحد %d%%", u"Limit %d%%"},
    {u"On hold", u"الشحن متوقف", u"Not charging"},
    {u"Normal", u"طبيعية", u"Normal"},
    {u"Good", u"جيدة", u"Good"},
    {u"Fair", u"مقبولة", u"Fair"},
    {u"Poor", u"ضعيفة", u"Poor"},
    {u"Service Recommended", u"يُنصح بالصيانة", u"Service Recommended"},
    {u"battery.title", u"البطارية", u"Battery"},
    {u"battery.max", u"السعة القصوى", u"Max capacity"},
    {u"battery.design", u"سعة التصميم", u"Design capacity"},
    {u"battery.temp", u"الحرارة", u"Temperature"},
    {u"battery.cycles", u"الدورات", u"Cycles"},
    {u"battery.cyclesOf", u"%d من %@", u"%d of %@"},
    {u"apps.title", u"الأكثر استهلاكاً", u"Top apps"},
    {u"apps.unit", u"أثر الطاقة · آخر دقيقة", u"Energy impact · last minute"},
    {u"health", u"الصحة", u"Health"},
    {u"lastSleep", u"آخر نوم: %@، %@، %d استيقاظ", u"Last sleep: %@, %@, %d wakes"},
    {u"open", u"فتح لوحة المعلومات", u"Open dashboard"},
    {u"refresh", u"تحديث الآن", u"Refresh now"},
    {u"quit", u"إنهاء", u"Quit"},
    {u"updates", u"البحث عن تحديثات…", u"Check for Updates…"},
    {u"updates.check", u"البحث عن إصدار جديد", u"Look for a new version"},
    {u"updates.now", u"تحقّق الآن", u"Check Now"},
    {u"s.updates", u"التحديثات", u"Updates"},
    {u"s.version", u"الإصدار المثبّت", u"Installed version"},
    {u"s.autoUpdate", u"تثبيت التحديثات تلقائياً", u"Install updates automatically"},
    {u"s.usage", u"مشاركة إحصاءات استخدام مجهولة الهوية", u"Share anonymous usage counts"},
    {u"s.usage.note",
     u"تساعدنا على معرفة ما يُستخدم وإصلاح الأعطال: إحصاءات الاستخدام وتقارير الأعطال فقط، ولا تُرسل أبداً سجل "
     u"البطارية أو تطبيقاتك أو أي شيء يدل عليك.",
     u"Helps us see what gets used and fix crashes: usage counts and crash reports only, never your battery "
     u"history, your apps or anything that identifies you."},
    {u"s.updates.last", u"يبحث Quillmere عن تحديث كل يوم، حتى والتطبيق مغلق. آخر بحث: %@.",
     u"Quillmere looks for an update every day, even with the app closed. Last check: %@."},
    {u"s.updates.never", u"يبحث Quillmere عن تحديث كل يوم، حتى والتطبيق مغلق.",
     u"Quillmere looks for an update every day, even with the app closed."},
    {u"settings", u"الإعدادات…", u"Settings…"},
    {u"feedback.menu", u"الإبلاغ عن مشكلة…", u"Report a Problem…"},
    {u"feedback.support", u"الدعم والأسئلة", u"Support and Questions"},
    {u"feedback.settings.help", u"أخبرنا بما حدث وسيصلنا مباشرة. لا يُرسل شيء حتى تضغط «إرسال».",
     u"Tell us what went wrong and it comes straight to us. Nothing is sent until you press Send."},
    {u"feedback.title", u"الإبلاغ عن مشكلة", u"Report a Problem"},
    {u"feedback.sub", u"ماذا حدث، وماذا كنت تتوقع؟ رقم خاطئ أو شيء معطّل أو فكرة: كل ذلك يصلنا.",
     u"What happened, and what did you expect? A wrong number, something broken, or an idea: it all reaches us."},
    {u"feedback.placeholder", u"مثلاً: الصحة تظهر 0% منذ آخر تحديث.",
     u"For example: health shows 0% since the last update."},
    {u"feedback.email", u"بريدك الإلكتروني (اختياري، لنتمكن من الرد)", u"Your email (optional, so we can reply)"},
    {u"feedback.diagnostics", u"إرفاق تقرير التشخيص", u"Attach the diagnostics report"},
    {u"feedback.diagnostics.help",
     u"طراز الماك وما يقرؤه Quillmere منه، من دون تطبيقاتك أو سجلّك. يساعدنا على إصلاح المشكلة.",
     u"Your Mac’s model and what Quillmere reads from it, without your apps or history. It helps us fix the "
     u"problem."},
    {u"feedback.privacy", u"لا يُرسل تقريرك إلى quillmere.app إلا عندما تضغط «إرسال».",
     u"Your report goes to quillmere.app only when you press Send."},
    {u"feedback.cancel", u"إلغاء", u"Cancel"},
    {u"feedback.send", u"إرسال", u"Send"},
    {u"feedback.sending", u"جارٍ الإرسال…", u"Sending…"},
    {u"feedback.failed",
     u"لم يُرسل تقريرك. تحقّق من اتصالك بالإنترنت وحاول مرة أخرى، أو راسلنا على support@quillmere.app.",
     u"Your report was not sent. Check your internet connection and try again, or write to "
     u"support@quillmere.app."},
    {u"feedback.unconfigured",
     u"لم يُرسل تقريرك: لا يعرف هذا الإصدار من Quillmere عنواناً آمناً يرسله إليه. راسلنا على "
     u"support@quillmere.app.",
     u"Your report was not sent: this copy of Quillmere has no secure address to send it to. Write to "
     u"support@quillmere.app."},
    {u"feedback.sent.title", u"وصلنا، شكراً لك", u"Got it, thank you"},
    {u"feedback.sent.body", u"سنقرؤه ونرد على بريدك الإلكتروني.", u"We’ll read it and reply to your email."},
    {u"feedback.sent.noemail",
     u"سنقرؤه. لم تترك بريداً إلكترونياً فلا يمكننا الرد، لكنه يساعدنا على إصلاح الأمور.",
     u"We’ll read it. You didn’t leave an email, so we can’t reply, but it helps us fix things."},
    {u"feedback.done", u"تم", u"Done"},
    {u"refresh.help", u"أخذ قراءة جديدة للبطارية الآن", u"Take a new battery reading now"},
    {u"export", u"تصدير اليوم بصيغة CSV…", u"Export Day as CSV…"},
    {u"print", u"طباعة تقرير اليوم…", u"Print Day Report…"},
    {u"loading", u"جارٍ تحضير التقارير…", u"Preparing the reports…"},
    {u"sidebar.title", u"البطارية", u"Battery"},
    {u"sidebar.hide", u"إخفاء الشريط الجانبي", u"Hide Sidebar"},
    {u"sidebar.show", u"إظهار الشريط الجانبي", u"Show Sidebar"},
    {u"menu.file", u"ملف", u"File"},
    {u"menu.view", u"عرض", u"View"},
    {u"menu.help", u"مساعدة", u"Help"},
    {u"section.now", u"الآن", u"Now"},
    {u"section.today", u"اليوم", u"Today"},
    {u"section.sleep", u"النوم", u"Sleep"},
    {u"section.history", u"السجل", u"History"},
    {u"section.health", u"الصحة", u"Health"},
    {u"section.background", u"الخلفية", u"Background"},
    {u"section.performance", u"الأداء", u"Performance"},
    {u"icon.title", u"أيقونة التطبيق", u"App icon"},
    {u"icon.note", u"تغيّر أيقونة Quillmere في الـ Dock ومبدّل التطبيقات. يُبقي Finder الأيقونة الأصلية.",
     u"Changes Quillmere’s icon in the Dock and the app switcher. Finder keeps the original icon."},
    {u"icon.classic", u"كلاسيكي", u"Classic"},
    {u"icon.aurora", u"شفق", u"Aurora"},
    {u"icon.graphite", u"غرافيت", u"Graphite"},
    {u"icon.sunset", u"غروب", u"Sunset"},
    {u"icon.violet", u"بنفسجي", u"Violet"},
    {u"icon.pearl", u"لؤلؤي", u"Pearl"},
    {u"s.alerts", u"الإشعارات", u"Notifications"},
    {u"s.low", u"تنبيه انخفاض الشحن", u"Low battery alert"},
    {u"s.threshold", u"التنبيه عند", u"Alert at"},
    {u"s.health", u"تغيّر صحة البطارية", u"Battery health changes"},
    {u"s.cycles", u"تغيّر عدد الدورات", u"Cycle count changes"},
    {u"s.draw", u"استهلاك عالٍ على البطارية", u"High power use on battery"},
    {u"s.draw.watts", u"التنبيه فوق", u"Alert above"},
    {u"s.draw.note", u"تنبيه واحد على الأكثر كل 30 دقيقة، بعد 5 دقائق فوق الحد، مع اسم التطبيق الأكثر استهلاكاً.",
     u"At most one alert every 30 minutes, after 5 minutes above the limit, naming the top app."},
    {u"s.night", u"تقرير الليل عندما تكون الليلة غير عادية", u"Night report when a night is unusual"},
    {u"s.night.daily", u"كل صباح، حتى في الليالي العادية", u"Every morning, even on normal nights"},
    {u"s.night.note",
     u"بعد أول استيقاظ في الصباح: ما فقدته البطارية أثناء الليل، وهل هذا طبيعي لهذا الماك، والسبب المرجّح إن "
     u"لم يكن كذلك.",
     u"After the first wake of the morning: what the battery lost overnight, whether that's normal for this Mac, "
     u"and the likely cause when it isn't."},
    {u"s.tab.general", u"عام", u"General"},
    {u"s.tab.recording", u"التسجيل", u"Recording"},
    {u"s.tab.appearance", u"المظهر", u"Appearance"},
    {u"s.look", u"الشكل", u"Look"},
    {u"s.look.system", u"النظام", u"System"},
    {u"s.look.light", u"فاتح", u"Light"},
    {u"s.look.dark", u"داكن", u"Dark"},
    {u"s.look.note", u"للوحة المعلومات ونافذة شريط القوائم والإعدادات. «النظام» يتبع macOS.",
     u"For the dashboard, the menu bar window and Settings. System follows macOS."},
    {u"s.app", u"شريط القوائم والـ Dock", u"Menu Bar and Dock"},
    {u"s.language", u"اللغة", u"Language"},
    {u"s.placement", u"الظهور في", u"Show in"},
    {u"s.placement.menubar", u"شريط القوائم", u"Menu bar"},
    {u"s.both", u"كلاهما", u"Both"},
    {u"s.menubar.shows", u"يعرض شريط القوائم", u"Menu bar shows"},
    {u"s.menubar.icon", u"أيقونة البطارية", u"Battery icon"},
    {u"s.menubar.percent", u"النسبة المئوية", u"Percentage"},
    {u"s.reach", u"تظهر أيقونة الـ Dock أيضاً ما دامت نافذة من Quillmere مفتوحة.",
     u"The Dock icon also shows while a Quillmere window is open."},
    {u"s.battery", u"البطارية", u"Battery"},
    {u"s.limit", u"حد الشحن", u"Charge limit"},
    {u"s.limit.off", u"غير محدد", u"Not set"},
    {u"s.limit.change", u"فتح إعدادات البطارية…", u"Open Battery Settings…"},
    {u"s.limit.note",
     u"يضبطه macOS في إعدادات النظام › البطارية؛ ويكتفي Quillmere بقراءته. حد 80% يخفف تآكل البطارية إذا بقي "
     u"الماك موصولاً بالشاحن معظم الوقت.",
     u"macOS sets it in System Settings › Battery; Quillmere only reads it. 80% eases wear if the Mac stays "
     u"plugged in most of the time."},
    {u"s.notify.off", u"الإشعارات متوقفة لـ Quillmere", u"Notifications are off for Quillmere"},
    {u"s.notify.off.note", u"لن تصلك التنبيهات أدناه حتى تسمح بها في إعدادات النظام.",
     u"The alerts below won’t reach you until you allow them in System Settings."},
    {u"s.login", u"الفتح عند تسجيل الدخول", u"Open at login"},
    {u"s.login.approval", u"وافق عليه في إعدادات النظام ← عام ← عناصر تسجيل الدخول.",
     u"Approve it in System Settings → General → Login Items."},
    {u"s.tracking", u"المتابعة", u"Tracking"},
    {u"s.tracking.note",
     u"يقرأ البطارية لحظة تغيّر أي شيء، ومرة كل دقيقة لاستهلاك الطاقة. تبقى كل البيانات على هذا الماك.",
     u"Reads the battery the moment anything changes, and once a minute for power draw. All data stays on this "
     u"Mac."},
    {u"s.agent", u"التسجيل في الخلفية", u"Background recording"},
    {u"agent.running", u"يعمل", u"Running"},
    {u"agent.approval", u"بانتظار الموافقة في إعدادات النظام › عام › عناصر تسجيل الدخول",
     u"Waiting for approval in System Settings › General › Login Items"},
    {u"agent.missing", u"غير موجود في التطبيق", u"Not found in the app"},
    {u"agent.off", u"لا يعمل", u"Not running"},
    {u"adapter.title", u"محوّل الطاقة", u"Power adapter"},
    {u"adapter.charging", u"الشحن", u"Charging"},
    {u"adapter.yes", u"نعم", u"Yes"},
    {u"adapter.power", u"القدرة", u"Power"},
    {u"adapter.current", u"التيار", u"Current"},
    {u"adapter.voltage", u"الجهد", u"Voltage"},
    {u"adapter.split", u"الماك %@ · البطارية %@", u"Mac %@ · Battery %@"},
    {u"On battery", u"على البطارية", u"On battery"},
    {u"Charging", u"يشحن", u"Charging"},
    {u"Finishing charge", u"يُنهي الشحن", u"Finishing charge"},
    {u"Fully charged", u"مشحونة بالكامل", u"Fully charged"},
    {u"Plugged in · Not charging", u"موصّل · الشحن متوقف", u"Plugged in · Not charging"},
};

// A row's two texts already converted, so each lookup returns an implicitly shared QString instead
// of converting the literal again.
struct Texts {
    QString ar;
    QString en;
};

// Built once, on the first lookup of the process, and only read after that.
const QHash<QString, Texts>& table()
{
    // The lambda runs once. C++ initialises a function-local static a single time, even when
    // threads race on the first call.
    static const QHash<QString, Texts> built = [] {
        QHash<QString, Texts> hash;
        // Reserved for one entry per row. A repeated key would overwrite its earlier row, since
        // insert replaces the value.
        hash.reserve(std::size(rows));
        for (const Row& row : rows)
            hash.insert(QString::fromUtf16(row.key), {QString::fromUtf16(row.ar), QString::fromUtf16(row.en)});
        return hash;
    }();
    return built;
}

// Qt's Arabic locales write Arabic-Indic digits; the application writes Latin ones.
QString withLatinDigits(QString text)
{
    // The loop works by reference, so each QChar is rewritten in place in the copy taken by value.
    for (QChar& character : text) {
        const char16_t code = character.unicode();
        // Two ranges are mapped: Arabic-Indic digits U+0660 to U+0669 and Extended Arabic-Indic
        // digits U+06F0 to U+06F9. For example, U+0663 is 3 past U+0660, so it becomes "3".
        if (code >= u'\u0660' && code <= u'\u0669')
            character = QChar(u'0' + (code - u'\u0660'));
        else if (code >= u'\u06F0' && code <= u'\u06F9')
            character = QChar(u'0' + (code - u'\u06F0'));
    }
    // Characters outside both ranges, including any separators the locale wrote, are kept as they
    // are.
    return text;
}

// The locale's long date without its weekday: "dddd, d MMMM yyyy" becomes "d MMMM yyyy".
QString withoutWeekday(const QString& pattern)
{
    // Matches four d's, which is the weekday name, then an optional Latin or Arabic comma and any
    // spaces. It is static so it is compiled once. trimmed then drops spaces left at either end,
    // as when the weekday came last.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,،]?\\s*"));
    return QString(pattern).remove(weekday).trimmed();
}

QString datePattern(const QLocale& locale, Strings::DateStyle style)
{
    // Each style takes its pattern from the locale, so the order of day, month and year follows
    // the locale.
    switch (style) {
    // An empty pattern, which date() drops before joining.
    case Strings::DateStyle::omitted: return {};
    case Strings::DateStyle::numeric: {
        // The full year, as "15/06/2024".
        QString pattern = locale.dateFormat(QLocale::ShortFormat);
        // Only a two-digit year is widened, so "dd/MM/yy" becomes "dd/MM/yyyy". A pattern that
        // already holds "yyyy" is skipped, since the replacement would turn it into eight y's.
        if (!pattern.contains(QLatin1String("yyyy")))
            pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        return pattern;
    }
    case Strings::DateStyle::abbreviated:
        // The long form without the weekday, with the month name shortened: "d MMMM yyyy" becomes
        // "d MMM yyyy".
        return withoutWeekday(locale.dateFormat(QLocale::LongFormat)).replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    case Strings::DateStyle::longForm: return withoutWeekday(locale.dateFormat(QLocale::LongFormat));
    // The long format is kept whole, weekday included.
    case Strings::DateStyle::complete: return locale.dateFormat(QLocale::LongFormat);
    }
    // Reached only with a value outside the enum's named cases, which gets no pattern.
    return {};
}

QString timePattern(const QLocale& locale, Strings::TimeStyle style)
{
    switch (style) {
    case Strings::TimeStyle::omitted: return {};
    // Hours and minutes, in the locale's short time format.
    case Strings::TimeStyle::shortened: return locale.timeFormat(QLocale::ShortFormat);
    case Strings::TimeStyle::standard: {
        // Seconds, but not the zone.
        static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
        return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    }
    // The long format is kept whole, zone included.
    case Strings::TimeStyle::complete: return locale.timeFormat(QLocale::LongFormat);
    }
    return {};
}

} // namespace

// Only the language is stored. The table is shared by every Strings object and is built on demand.
Strings::Strings(Language language)
    : language(language)
{
}

QString Strings::operator()(const QString& key) const
{
    const auto& rowsByKey = table();
    const auto found = rowsByKey.constFind(key);
    // An unknown key comes back unchanged, so a missing row shows its key rather than an empty
    // text.
    if (found == rowsByKey.cend())
        return key;
    // Any language other than arabic gets the English text.
    return language == Language::arabic ? found->ar : found->en;
}

QString Strings::format(const QString& key, const QVariantList& arguments) const
{
    // Placeholders are found in the translated text, so each language may place them differently.
    // The order must stay the same, because arguments are consumed left to right.
    const QString text = (*this)(key);
    // Matches "%%", "%@", "%d" or "%.Nf" with its single digit N captured. A lone "%" followed by
    // anything else does not match and is copied as plain text, which is how the bare "%" in some
    // rows survives.
    static const QRegularExpression placeholder(QStringLiteral("%(?:%|@|d|\\.(\\d)f)"));
    QString result;
    // copiedUntil marks the end of the last match. next is the index of the argument that the next
    // value placeholder takes.
    qsizetype copiedUntil = 0;
    qsizetype next = 0;
    auto matches = placeholder.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Text between placeholders is copied verbatim.
        result += QStringView(text).mid(copiedUntil, match.capturedStart() - copiedUntil);
        copiedUntil = match.capturedEnd();
        const QString token = match.captured();
        // "%%" writes one percent sign and takes no argument, so "Limit %d%%" with 42 gives "Limit
        // 42%".
        if (token == QLatin1String("%%")) {
            result += QLatin1Char('%');
        } else if (next >= arguments.size()) {
            // A missing argument leaves its placeholder visible rather than shifting the others.
            result += token;
        } else if (token == QLatin1String("%@")) {
            // Any QVariant is written through its toString().
            result += arguments.at(next++).toString();
        } else if (token == QLatin1String("%d")) {
            // Written as a 64-bit integer with QString::number, so it has Latin digits and no
            // grouping: 1234 gives "1234".
            result += QString::number(arguments.at(next++).toLongLong());
        } else {
            // The captured digit is the decimal count passed to NumberText::fixed, so "%.1f" asks
            // for one decimal.
            result += NumberText::fixed(arguments.at(next++).toDouble(), match.captured(1).toInt());
        }
    }
    // The text after the last placeholder, or all of it when nothing matched.
    result += QStringView(text).mid(copiedUntil);
    return result;
}

QString Strings::watts(double value) const
{
    // Always one decimal, then a space and a unit word chosen by the language.
    const QString number = NumberText::fixed(value, 1);
    return language == Language::arabic ? number + QStringLiteral(" واط") : number + QStringLiteral(" W");
}

QString Strings::duration(double seconds) const
{
    // Lengths beyond a million years are not durations anyone passes; the
    // bound keeps the conversion to an integer defined.
    constexpr double longest = 3.2e13;
    // NaN or infinity counts as zero. Finite values are capped at longest, so llround's result
    // fits in int64.
    const double bounded = std::isfinite(seconds) ? std::min(seconds, longest) : 0;
    // Negative durations become zero after rounding to the nearest second.
    const std::int64_t whole = std::max<std::int64_t>(std::llround(bounded), 0);
    const std::int64_t hours = whole / 3600;
    // The minutes are those left after the whole hours, and leftover seconds are dropped. For
    // example, 5430 s gives 1 hour and 30 minutes.
    const std::int64_t minutes = whole % 3600 / 60;
    const bool arabic = language == Language::arabic;
    const QString minutesText = QString::number(minutes) + (arabic ? QStringLiteral(" د") : QStringLiteral("m"));
    // Under an hour only minutes are shown, so 59 s gives "0m". 3599.6 s rounds to 3600 and so
    // gives "1h 0m".
    if (whole < 3600)
        return minutesText;
    // There is no unit above hours, so 90000 s reads "25h 0m".
    return QString::number(hours) + (arabic ? QStringLiteral(" س ") : QStringLiteral("h ")) + minutesText;
}

QString Strings::integer(std::int64_t value, const QLocale& locale)
{
    // The magnitude as unsigned: the most negative value has no positive twin.
    const auto magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    // The digits come from the given locale, with its grouping, and are then forced to Latin.
    const QString digits = withLatinDigits(locale.toString(qulonglong(magnitude)));
    // Negatives get U+2212, the minus sign, rather than a hyphen; -1234 in an English locale gives
    // "−1,234".
    return value < 0 ? QStringLiteral("\u2212") + digits : digits;
}

QString Strings::date(double secondsSince1970, DateStyle dateStyle, TimeStyle timeStyle, const QTimeZone& zone) const
{
    // The language's locale, which supplies both the patterns and the month and day names.
    const QLocale shown = locale(language);
    // Date and time patterns are joined by a space. The "." filter keeps only non-empty pieces, so
    // an omitted date or time leaves no stray space.
    const QString pattern = QStringList{datePattern(shown, dateStyle), timePattern(shown, timeStyle)}
                                .filter(QRegularExpression(QStringLiteral(".")))
                                .join(QLatin1Char(' '));
    // Seconds are converted to milliseconds and rounded to the nearest, so 1.25 s gives 1250 ms.
    const auto milliseconds = static_cast<qint64>(std::llround(secondsSince1970 * 1000));
    // The instant is shown as wall time in the given zone.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(milliseconds, zone);
    // Month and day names stay in the locale's language; only the digits change.
    return withLatinDigits(shown.toString(when, pattern));
}

QLocale Strings::locale(Language language, const QLocale& userLocale)
{
    // Arabic always uses the Egyptian Arabic locale, whatever the user's own settings are.
    if (language == Language::arabic)
        return QLocale(QLocale::Arabic, QLocale::Egypt);
    // An English user locale is kept with its region, so its region's date and time formats apply.
    if (userLocale.language() == QLocale::English)
        return userLocale;
    // Any other user locale falls back to British English.
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}

QStringList Strings::keys()
{
    // The keys come in the rows' order, with any repeats included, unlike the hash.
    QStringList all;
    all.reserve(std::size(rows));
    for (const Row& row : rows)
        all.append(QString::fromUtf16(row.key));
    return all;
}

bool Strings::rightToLeft() const
{
    // Arabic is the only right-to-left language here.
    return language == Language::arabic;
}

// This and the next three members forward unchanged, each returning exactly what the member it
// calls returns.
QString Strings::lookup(const QString& key) const
{
    return (*this)(key);
}

QString Strings::formatted(const QString& key, const QVariantList& arguments) const
{
    return format(key, arguments);
}

QString Strings::wattsText(double value) const
{
    return watts(value);
}

QString Strings::durationText(double seconds) const
{
    return duration(seconds);
}

} // namespace quillmere
