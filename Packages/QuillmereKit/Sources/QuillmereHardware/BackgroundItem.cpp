/*
 * Maps each background item kind to its fixed word and back, and writes a BackgroundItem as a JSON
 * object using those words. backgroundItemKind finds a kind by trying each entry of allKinds
 * against rawWord, so both directions rest on one set of words. Decoding checks the kind word
 * before reading the other keys.
 */
#include "QuillmereHardware/BackgroundItem.h"

#include "QuillmereCore/Coding.h"

#include <array>

namespace quillmere {
namespace {

// backgroundItemKind only ever returns kinds listed here, so a new enumerator must be added for
// its word to decode.
constexpr std::array allKinds {BackgroundItem::Kind::login, BackgroundItem::Kind::agent, BackgroundItem::Kind::daemon};

} // namespace

QString rawWord(BackgroundItem::Kind kind)
{
    switch (kind) {
    case BackgroundItem::Kind::login:
        return QStringLiteral("login");
    case BackgroundItem::Kind::agent:
        return QStringLiteral("agent");
    case BackgroundItem::Kind::daemon:
        // daemon shares the closing return, which also answers for any value of kind outside the
        // three cases.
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
    using Coding::putIfPresent;
    json = nlohmann::ordered_json::object();
    json["id"] = item.id.toStdString();
    json["name"] = item.name.toStdString();
    putIfPresent(json, "developer", item.developer);
    json["kind"] = rawWord(item.kind).toStdString();
    putIfPresent(json, "label", item.label);
    putIfPresent(json, "plist", item.plist);
    putIfPresent(json, "executable", item.executable);
    putIfPresent(json, "app", item.app);
    // The three flags are written every time; only the optional strings may be left out.
    json["enabled"] = item.enabled;
    json["allowed"] = item.allowed;
    json["disabled"] = item.disabled;
}

void from_json(const nlohmann::ordered_json& json, BackgroundItem& item)
{
    using namespace Coding;
    // The kind is decoded and checked first, so an unknown word throws before any other key is
    // looked at. The item is assigned whole at the end, so a failure leaves it unchanged.
    const QString kindWord = required<QString>(json, "kind");
    const auto kind = backgroundItemKind(kindWord);
    if (!kind)
        throw DecodingError("\"kind\" is no background item kind: " + kindWord.toStdString());
    item = BackgroundItem {
        .id = required<QString>(json, "id"),
        .name = required<QString>(json, "name"),
        .developer = optional<QString>(json, "developer"),
        .kind = *kind,
        .label = optional<QString>(json, "label"),
        .plist = optional<QString>(json, "plist"),
        .executable = optional<QString>(json, "executable"),
        .app = optional<QString>(json, "app"),
        .enabled = required<bool>(json, "enabled"),
        .allowed = required<bool>(json, "allowed"),
        .disabled = required<bool>(json, "disabled"),
    };
}

} // namespace quillmere
