/*
 * Reads the background items from the source, groups them per app, joins each group's background
 * usage from the reports and encodes the result as the dashboard's JSON. list replaces m_items on
 * every call: from the held full reading when there is one, else from a quick reading. set looks
 * the item up in m_items, so a listing must come first, and set lists again afterwards. listing
 * keeps groups in the order their first item appears and asks the reports once for every group's
 * usage. It then fills Group records, which toJson turns into the page's keys. The battery store
 * is opened by the first listing and kept for later ones.
 */
#include "BackgroundItemsService.h"

#include "BundleFlag.h"

#include "Platform/Bundle/Bundle.h"
#include "QuillmereRecording/AppGrouping.h"
#include "QuillmereReports/ReportEncoder.h"
#include "QuillmereReports/Reports.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <cmath>
#include <map>

namespace quillmere {
namespace {

// Writes the key only when the value is present, so an absent value leaves no key in the object
// rather than a null.
void putOptional(nlohmann::json& json, const char* key, const std::optional<QString>& value)
{
    if (value)
        json[key] = value->toStdString();
}

// The page's view of one item: the kind goes out as its raw word, and "not allowed" is the inverse
// of the item's allowed flag.
BackgroundItemsService::Item pageItem(const BackgroundItem& item)
{
    return {item.id, item.name, rawWord(item.kind), item.label, item.isOn(), !item.allowed, item.canSwitch()};
}

// The key an item is grouped under: its app, else its program, else itself.
QString groupKey(const BackgroundItem& item)
{
    return item.app ? *item.app : item.executable ? *item.executable : item.id;
}

} // namespace

BackgroundItemsService::BackgroundItemsService(std::shared_ptr<const BackgroundItemSource> source, QString database,
                                               QTimeZone timeZone, Clock clock, QString home)
    : m_source(std::move(source))
    , m_database(std::move(database))
    , m_timeZone(std::move(timeZone))
    , m_clock(std::move(clock))
    , m_home(std::move(home))
{
}

BackgroundItemsService::~BackgroundItemsService() = default;

QByteArray BackgroundItemsService::list(bool full, bool refresh)
{
    bool failed = false;
    // A refresh alone, with no full list held yet, takes only a quick reading; once a full list
    // exists, refresh reads it fully again.
    if (full || (refresh && m_full)) {
        // A failed full reading leaves m_full as it was, so the previous full list, if any, is
        // still the one used below.
        if (auto read = m_source->readFull())
            m_full = std::move(*read);
        else
            failed = true;
    }
    // m_items is what set looks ids up in, so it always matches the listing the page was last
    // given.
    m_items = m_full ? *m_full : m_source->readQuick();
    const std::string text = ReportEncoder().encode(toJson(listing(failed)));
    return QByteArray::fromStdString(text);
}

QByteArray BackgroundItemsService::set(const QString& id, bool on)
{
    // Only an item of the latest listing that can be switched is accepted; an id that has vanished
    // since then throws, and nothing is switched.
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(),
                                    [&](const BackgroundItem& item) { return item.id == id; });
    if (found == m_items.cend() || !found->canSwitch())
        throw BackgroundItemsError();
    const BackgroundItem item = *found;
    m_source->set(item, on);

    if (m_full) {
        // The full reading takes up to a minute: patch the switched label from
        // the quick one instead of reading it all again.
        const std::vector<BackgroundItem> quick = m_source->readQuick();
        // The quick reading is matched by label, and every held item with that label takes the new
        // state.
        const auto match = std::find_if(quick.cbegin(), quick.cend(),
                                        [&](const BackgroundItem& q) { return q.label == item.label; });
        // If the quick reading no longer shows the label, the state asked for is used: on gives
        // disabled false.
        const bool disabled = match != quick.cend() ? match->disabled : !on;
        for (BackgroundItem& held : *m_full) {
            if (held.label == item.label)
                held.disabled = disabled;
        }
    }
    // No new full reading is made: the answer comes from the patched full list, or from a quick
    // one when none is held.
    return list(false, false);
}

BackgroundItemsService::Listing BackgroundItemsService::listing(bool failed)
{
    std::vector<QString> keys;
    // Pointers into m_items, which stays unchanged while the listing is built.
    std::map<QString, std::vector<const BackgroundItem*>> members;
    for (const BackgroundItem& item : m_items) {
        const QString key = groupKey(item);
        auto& group = members[key];
        // A key is appended to keys only the first time its group receives an item, which fixes
        // the group order.
        if (group.empty())
            keys.push_back(key);
        group.push_back(&item);
    }

    QStringList usageNames;
    std::vector<std::optional<QString>> groupUsageNames;
    for (const QString& key : keys) {
        const BackgroundItem& first = *members[key].front();
        // The usage name comes from the first item's program, else its app; a group with neither
        // gets no usage name and so no usage.
        const std::optional<QString> usagePath = first.executable ? first.executable : first.app;
        std::optional<QString> name;
        if (usagePath) {
            name = AppGrouping::appName(*usagePath);
            usageNames.append(*name);
        }
        // One entry per key, empty or not, so that the index here matches the index into keys
        // below.
        groupUsageNames.push_back(name);
    }

    // Opened on the first listing and reused after that; an error from opening reaches list's
    // caller.
    if (!m_store)
        m_store = BatteryStore::open(m_database);
    const Reports reports(m_store, m_timeZone, true);
    // The clock's seconds are cut to whole ones: 1000.9 becomes 1000.
    const auto now = static_cast<std::int64_t>(std::trunc(m_clock()));
    QHash<QString, nlohmann::json> usage;
    for (const BackgroundUsage& record : reports.backgroundUsage(usageNames, now)) {
        // Should the reports give several records for one app, only the first is kept.
        if (!usage.contains(record.app))
            usage.insert(record.app, nlohmann::json(record));
    }

    Listing result;
    result.full = m_full.has_value();
    result.fullFailed = failed;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const auto& items = members[keys[index]];
        const BackgroundItem& first = *items.front();
        const std::optional<QString>& usageName = groupUsageNames[index];
        Group group;
        // A group with an app shows the bundle's name without ".app"; otherwise it shows its first
        // item's own name.
        group.name = first.app ? displayName(*first.app) : first.name;
        // The first item in the group that names a developer gives the group's developer; the
        // items after it are not consulted.
        for (const BackgroundItem* item : items) {
            if (item->developer) {
                group.developer = item->developer;
                break;
            }
        }
        group.appPath = first.app;
        if (usageName && usage.contains(*usageName))
            group.usage = usage.value(*usageName);
        // The usage counts as the app's own only when the app lies in an Applications folder and
        // the usage name is the app's own name, not that of a separate program.
        group.usageIsApp = group.appPath && isOpenedByPeople(*group.appPath, m_home) && usageName
            && *usageName == AppGrouping::appName(*group.appPath);
        // A group with no app path is treated as a menu bar app.
        group.menuBarApp = group.appPath ? isMenuBarApp(*group.appPath) : true;
        for (const BackgroundItem* item : items)
            group.items.push_back(pageItem(*item));
        result.groups.push_back(std::move(group));
    }
    return result;
}

bool BackgroundItemsService::isOpenedByPeople(const QString& appPath, const QString& home)
{
    // Both the user's own and the system's Applications folder count; the trailing slash keeps
    // "/ApplicationsOld/x.app" out.
    return appPath.startsWith(home + QStringLiteral("/Applications/")) || appPath.startsWith(QLatin1String("/Applications/"));
}

bool BackgroundItemsService::isMenuBarApp(const QString& appPath)
{
    // Reads the bundle's Info.plist; either key set to a true flag marks the app.
    const QVariantMap information = Bundle(appPath).infoDictionary();
    return isBundleFlagSet(information.value(QStringLiteral("LSUIElement")))
        || isBundleFlagSet(information.value(QStringLiteral("LSBackgroundOnly")));
}

QString BackgroundItemsService::displayName(const QString& appPath)
{
    QString name = QFileInfo(appPath).fileName();
    // Only the bundle's own suffix goes: "Foo.apple.app" stays "Foo.apple".
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return name;
}

nlohmann::json BackgroundItemsService::toJson(const Listing& listing)
{
    // Keys go out in snake_case; optional fields are left out when absent, and usage is inserted
    // unchanged from the reports' JSON.
    nlohmann::json groups = nlohmann::json::array();
    for (const Group& group : listing.groups) {
        nlohmann::json items = nlohmann::json::array();
        for (const Item& item : group.items) {
            nlohmann::json entry {{"id", item.id.toStdString()},
                                  {"name", item.name.toStdString()},
                                  {"kind", item.kind.toStdString()},
                                  {"is_on", item.isOn},
                                  {"not_allowed", item.notAllowed},
                                  {"can_switch", item.canSwitch}};
            putOptional(entry, "label", item.label);
            items.push_back(std::move(entry));
        }
        nlohmann::json entry {{"name", group.name.toStdString()},
                              {"usage_is_app", group.usageIsApp},
                              {"menu_bar_app", group.menuBarApp},
                              {"items", std::move(items)}};
        putOptional(entry, "developer", group.developer);
        putOptional(entry, "app_path", group.appPath);
        if (group.usage)
            entry["usage"] = *group.usage;
        groups.push_back(std::move(entry));
    }
    return {{"available", listing.available},
            {"full", listing.full},
            {"full_failed", listing.fullFailed},
            {"days", listing.days},
            {"groups", std::move(groups)}};
}

} // namespace quillmere
