#pragma once

#include "QuillmereHardware/BackgroundItemSource.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

class BatteryStore;

// An item the dashboard asked to switch is no launch agent with a label and a
// property list, or no longer in the latest listing. Its text is its case name.
class BackgroundItemsError : public std::exception {
public:
    const char* what() const noexcept override { return "notSwitchable"; }
};

// The user's login items, launch agents and launch daemons grouped per app,
// with each app's background use over the last seven days, as the JSON document
// the dashboard shows; and the switch of one launch agent. Blocks while the
// system tools run (up to a minute for a full reading): one owner calls it,
// off the main thread (BackgroundItemsWorker).
class BackgroundItemsService {
public:
    // The current time in seconds since 1970.
    using Clock = std::function<double()>;

    // The days the usage figures span.
    static constexpr int days = 7;

    struct Item {
        QString id;
        QString name;
        QString kind;
        std::optional<QString> label;
        bool isOn = false;
        bool notAllowed = false;
        bool canSwitch = false;
        friend bool operator==(const Item&, const Item&) = default;
    };

    struct Group {
        QString name;
        std::optional<QString> developer;
        std::optional<QString> appPath;
        std::optional<nlohmann::json> usage; // the app's background usage, as the reports write it
        bool usageIsApp = false;
        bool menuBarApp = false;
        std::vector<Item> items;
    };

    struct Listing {
        bool available = true;
        bool full = false;
        bool fullFailed = false;
        int days = BackgroundItemsService::days;
        std::vector<Group> groups;
    };

    // database: the history database, opened by the first listing. home: the
    // user's home folder, whose "Applications" holds apps people open.
    BackgroundItemsService(std::shared_ptr<const BackgroundItemSource> source, QString database, QTimeZone timeZone,
                           Clock clock, QString home);
    ~BackgroundItemsService();

    BackgroundItemsService(const BackgroundItemsService&) = delete;
    BackgroundItemsService& operator=(const BackgroundItemsService&) = delete;

    // The encoded listing. A full reading is made when `full` is asked, or on
    // `refresh` once a full list is held; a failed one keeps the previous list
    // and marks "full_failed". Throws the database's or the reports' error.
    QByteArray list(bool full, bool refresh);
    // Switches the launch agent `id` of the latest listing and answers the
    // listing after it. Throws BackgroundItemsError, or the source's error.
    QByteArray set(const QString& id, bool on);

    // The app is one people open themselves: it lies in an "Applications" folder.
    static bool isOpenedByPeople(const QString& appPath, const QString& home);
    // The bundle says it has no Dock presence ("LSUIElement", else "LSBackgroundOnly").
    static bool isMenuBarApp(const QString& appPath);
    // The bundle folder's name without its one trailing ".app".
    static QString displayName(const QString& appPath);

    static nlohmann::json toJson(const Listing& listing);

private:
    Listing listing(bool failed);

    std::shared_ptr<const BackgroundItemSource> m_source;
    QString m_database;
    QTimeZone m_timeZone;
    Clock m_clock;
    QString m_home;
    std::shared_ptr<BatteryStore> m_store;
    std::vector<BackgroundItem> m_items;
    std::optional<std::vector<BackgroundItem>> m_full;
};

} // namespace quillmere
