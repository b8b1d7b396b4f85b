/*
 * Turns a process name into a plain name in English or Arabic when the table knows it. The first
 * call to tables() loads the names array into two hashes keyed by process name, one per language.
 * plain reads the hash for the given language, and isNamed asks the English one.
 */
#include "QuillmereCore/ProcessNames.h"

#include <QHash>

namespace quillmere::ProcessNames {
namespace {

// One row: a process name and how it reads in each language.
struct FriendlyName {
    const char16_t* process;
    const char16_t* english;
    const char16_t* arabic;
};

// "Time Machine", "macOS", "Spotlight" and "iCloud" stay in Latin letters in Arabic.
constexpr FriendlyName names[] = {
    {u"WindowServer", u"Screen drawing", u"رسم الشاشة"},
    {u"kernel_task", u"macOS kernel", u"نواة macOS"},
    {u"coreaudiod", u"Sound", u"الصوت"},
    {u"corebrightnessd", u"Screen brightness", u"سطوع الشاشة"},
    {u"com.apple.WebKit.GPU", u"Web page graphics", u"رسوميات صفحات الويب"},
    {u"com.apple.WebKit.WebContent", u"Web pages", u"صفحات الويب"},
    {u"com.apple.WebKit.Networking", u"Web page networking", u"شبكة صفحات الويب"},
    {u"VTDecoderXPCService", u"Video playback", u"تشغيل الفيديو"},
    {u"VTEncoderXPCService", u"Video encoding", u"ترميز الفيديو"},
    {u"PerfPowerServices", u"macOS power logging", u"تسجيل الطاقة في macOS"},
    {u"mds", u"Spotlight indexing", u"فهرسة Spotlight"},
    {u"mds_stores", u"Spotlight indexing", u"فهرسة Spotlight"},
    {u"mdworker", u"Spotlight indexing", u"فهرسة Spotlight"},
    {u"mdworker_shared", u"Spotlight indexing", u"فهرسة Spotlight"},
    {u"corespotlightd", u"Spotlight indexing", u"فهرسة Spotlight"},
    {u"backupd", u"Time Machine", u"Time Machine"},
    {u"cloudd", u"iCloud sync", u"مزامنة iCloud"},
    {u"bird", u"iCloud sync", u"مزامنة iCloud"},
    {u"photoanalysisd", u"Photos analysis", u"تحليل الصور"},
    {u"mediaanalysisd", u"Photos analysis", u"تحليل الصور"},
    {u"nsurlsessiond", u"Background downloads", u"التنزيلات في الخلفية"},
    {u"softwareupdated", u"macOS updates", u"تحديثات macOS"},
    {u"bluetoothd", u"Bluetooth", u"البلوتوث"},
    {u"airportd", u"Wi-Fi", u"الواي فاي"},
};

// Both hashes get every row, so they hold the same keys and isNamed can ask either one.
struct Tables {
    Tables()
    {
        for (const FriendlyName& name : names) {
            // Several processes may share a plain name, as the Spotlight ones do; a process listed
            // twice would keep its later row, because insert replaces.
            english.insert(QString::fromUtf16(name.process), QString::fromUtf16(name.english));
            arabic.insert(QString::fromUtf16(name.process), QString::fromUtf16(name.arabic));
        }
    }
    QHash<QString, QString> english;
    QHash<QString, QString> arabic;
};

// Built once, on first use, and only read after that.
const Tables& tables()
{
    // C++ constructs a function-local static once, even when several threads make the first call
    // together.
    static const Tables built;
    return built;
}

} // namespace

QString plain(const QString& name, Language language)
{
    // Only Arabic picks the Arabic table; any other language reads English.
    const auto& table = language == Language::arabic ? tables().arabic : tables().english;
    // An unknown name comes back as given, so plain("foo", …) is "foo".
    return table.value(name, name);
}

bool isNamed(const QString& name)
{
    // True only for names in the table, whatever the language.
    return tables().english.contains(name);
}

} // namespace quillmere::ProcessNames
