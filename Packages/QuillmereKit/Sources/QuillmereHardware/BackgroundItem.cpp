#include "QuillmereHardware/BackgroundItem.h"

#include <array>

namespace quillmere {
namespace {

constexpr std::array allKinds {BackgroundItem::Kind::login, BackgroundItem::Kind::agent, BackgroundItem::Kind::daemon};

void putOptional(nlohmann::ordered_json& json, const char* key, const std::optional<QString>& value)
{
    if (value)
        json[key] = value->toStdString();
}

QString textAt(const nlohmann::ordered_json& json, const char* key)
{
    return QString::fromStdString(json.at(key).get<std::string>());
}

std::optional<QString> optionalAt(const nlohmann::ordered_json& json, const char* key)
{
    // A key holding null reads as absent, like a missing one.
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

QString rawWord(BackgroundItem::Kind kind)
{
    switch (kind) {
    case BackgroundItem::Kind::login:
        return QStringLiteral("login");
    case BackgroundItem::Kind::agent:
        return QStringLiteral("agent");
    case BackgroundItem::Kind::daemon:
        break;
    }
    return QStringLiteral("daemon");
}

std::optional<BackgroundItem::Kind> backgroundItemKind(const QString& word)
{
    for (const auto kind : allKinds) {
        if (rawWord(kind) == word)
            return kind;
    }
    return std::nullopt;
}

void to_json(nlohmann::ordered_json& json, const BackgroundItem& item)
{
    json = nlohmann::ordered_json::object();
    json["id"] = item.id.toStdString();
    json["name"] = item.name.toStdString();
    putOptional(json, "developer", item.developer);
    json["kind"] = rawWord(item.kind).toStdString();
    putOptional(json, "label", item.label);
    putOptional(json, "plist", item.plist);
    putOptional(json, "executable", item.executable);
    putOptional(json, "app", item.app);
    json["enabled"] = item.enabled;
    json["allowed"] = item.allowed;
    json["disabled"] = item.disabled;
}

void from_json(const nlohmann::ordered_json& json, BackgroundItem& item)
{
    const QString kindWord = textAt(json, "kind");
    const auto kind = backgroundItemKind(kindWord);
    if (!kind)
        throw nlohmann::ordered_json::other_error::create(
            501, "\"kind\" is no background item kind: " + kindWord.toStdString(), &json);
    item = BackgroundItem {
        .id = textAt(json, "id"),
        .name = textAt(json, "name"),
        .developer = optionalAt(json, "developer"),
        .kind = *kind,
        .label = optionalAt(json, "label"),
        .plist = optionalAt(json, "plist"),
        .executable = optionalAt(json, "executable"),
        .app = optionalAt(json, "app"),
        .enabled = json.at("enabled").get<bool>(),
        .allowed = json.at("allowed").get<bool>(),
        .disabled = json.at("disabled").get<bool>(),
    };
}

} // namespace quillmere
