/*
 * Reads and writes the list of placed widgets as a JSON array in the shared container. load builds
 * placements item by item through placementOf, keeping the first entry of each id. save writes the
 * same four keys back, so a saved list loads again unchanged. A missing, oversized, unreadable or
 * malformed file loads as an empty list, and only the last three are logged.
 */
#include "WidgetPlacements.h"
#include "WidgetLog.h"

#include "QuillmereCore/AtomicFile.h"

#include <QFile>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace quillmere::WidgetPlacements {
namespace {

// A list of a few placements; anything far larger was not written by us.
constexpr qint64 largestPlacementsFile = 256 * 1024;

// An item needs string "id" and "family" fields and a family word that parses. A position is taken
// only when both x and y are integers; otherwise it stays empty.
std::optional<WidgetPlacement> placementOf(const nlohmann::json& item)
{
    if (!item.is_object() || !item.contains("id") || !item["id"].is_string() || !item.contains("family")
        || !item["family"].is_string())
        return std::nullopt;
    const auto family = widgetFamilyFromWord(QString::fromStdString(item["family"].get<std::string>()));
    if (!family)
        return std::nullopt;
    WidgetPlacement placement {QString::fromStdString(item["id"].get<std::string>()), *family, std::nullopt};
    if (item.contains("x") && item.contains("y") && item["x"].is_number_integer() && item["y"].is_number_integer())
        placement.position = QPoint(item["x"].get<int>(), item["y"].get<int>());
    return placement;
}

} // namespace

QString path(const SharedContainer& container)
{
    return container.root() + QStringLiteral("/widget/placements.json");
}

std::vector<WidgetPlacement> load(const SharedContainer& container)
{
    QFile file(path(container));
    if (!file.exists())
        return {};
    // The size is checked before opening, so an oversized file is never read into memory.
    if (file.size() > largestPlacementsFile || !file.open(QIODevice::ReadOnly)) {
        qCWarning(widgetLog(), "Placed widgets unreadable, placing anew: %s", qUtf8Printable(file.fileName()));
        return {};
    }
    // Parsing without exceptions turns bad JSON into a discarded value, which is not an array and
    // so falls into the invalid branch below.
    const nlohmann::json document = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!document.is_array()) {
        qCWarning(widgetLog(), "Placed widgets invalid, placing anew: %s", qUtf8Printable(file.fileName()));
        return {};
    }
    std::vector<WidgetPlacement> placements;
    QStringList ids;
    for (const nlohmann::json& item : document) {
        // An id names one widget: a second entry of it is no widget of its own.
        auto placement = placementOf(item);
        // The first entry of an id wins. Given
        // [{"id":"a","family":"small"},{"id":"a","family":"medium"}], load returns one small
        // widget.
        if (!placement || ids.contains(placement->id))
            continue;
        ids.append(placement->id);
        placements.push_back(std::move(*placement));
    }
    return placements;
}

void save(const SharedContainer& container, const std::vector<WidgetPlacement>& placements)
{
    // The ordered document keeps id, family, x, y in that order in the file.
    nlohmann::ordered_json document = nlohmann::ordered_json::array();
    for (const WidgetPlacement& placement : placements) {
        nlohmann::ordered_json item;
        item["id"] = placement.id.toStdString();
        // rawWord gives the word that widgetFamilyFromWord reads back in placementOf.
        item["family"] = rawWord(placement.family).toStdString();
        // A widget with no position is written without x and y, so it loads back with no position.
        if (placement.position) {
            item["x"] = placement.position->x();
            item["y"] = placement.position->y();
        }
        document.push_back(std::move(item));
    }
    // Any FileWriteError from the write reaches the caller uncaught.
    AtomicFile::write(path(container), QByteArray::fromStdString(document.dump()));
}

} // namespace quillmere::WidgetPlacements
