#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmere {

// One of the user's login items, launch agents or launch daemons, as one
// listing (quick or full) reports it.
struct BackgroundItem {
    enum class Kind { login, agent, daemon };

    // Identity within one listing: the dump's identifier in the full listing,
    // "quick." and the label (or "quick.login." and the application path) in
    // the quick one. Identifiers of the two listings never match.
    QString id;
    QString name;
    std::optional<QString> developer;
    Kind kind = Kind::login;
    // The launchd label; absent for login items of the full listing.
    std::optional<QString> label;
    // The launchd property list, present only where loading and unloading it
    // can switch the item.
    std::optional<QString> plist;
    std::optional<QString> executable;
    // The application bundle the item belongs to.
    std::optional<QString> app;
    // The system counts the item as enabled.
    bool enabled = false;
    // The user has not disallowed the item.
    bool allowed = false;
    // launchd holds a "disabled" override for the label.
    bool disabled = false;

    bool isOn() const { return enabled && allowed && !disabled; }
    // Exactly the items that a switch is tried on: launch agents with a label
    // and a property list.
    bool canSwitch() const { return kind == Kind::agent && label && plist; }

    friend bool operator==(const BackgroundItem&, const BackgroundItem&) = default;
};

// "login", "agent" or "daemon".
QString rawWord(BackgroundItem::Kind kind);
// The kind whose word is exactly word; none for any other word.
std::optional<BackgroundItem::Kind> backgroundItemKind(const QString& word);

// Keys as the field names, in field order; an absent optional is left out.
void to_json(nlohmann::ordered_json& json, const BackgroundItem& item);
// Throws DecodingError when a required key is missing or of the
// wrong type, or the kind is no known word.
void from_json(const nlohmann::ordered_json& json, BackgroundItem& item);

} // namespace quillmere
