/*
 * Encodes and decodes the published widget snapshot, and keeps it as one file in the shared
 * container. One set of putFields templates lists each object's keys in order and drives either an
 * ObjectBuilder over an ordered_json (to_json) or a JsonText writer (writeJson), so both paths
 * emit the same keys in the same order. Decoding goes through the Coding helpers, which throw
 * DecodingError for a missing or mistyped key. save writes the encoded bytes atomically, and load
 * checks and parses the file, turning every parse or decode failure into ReadError.
 */
#include "QuillmereCore/WidgetSnapshot.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Coding.h"
#include "QuillmereCore/JsonText.h"
#include "QuillmereCore/RegularFile.h"
#include "QuillmereCore/SharedContainer.h"

namespace quillmere {
namespace {

using Json = nlohmann::ordered_json;

// Read by hand rather than through Coding::optional. A missing key and a JSON null both give none,
// while an empty list gives a present empty vector, so an encoded snapshot decodes back to the
// same value. Each entry goes through TopApp's from_json, whose DecodingError passes through
// unchanged.
std::optional<std::vector<WidgetSnapshot::TopApp>> topAppsOf(const Json& json)
{
    const auto found = json.find("top_apps");
    if (found == json.end() || found->is_null())
        return std::nullopt;
    // The library's own list conversion would fail with an error of its own kind.
    if (!found->is_array())
        throw DecodingError("\"top_apps\" is not a list");
    std::vector<WidgetSnapshot::TopApp> apps;
    for (const auto& entry : *found)
        apps.push_back(entry.get<WidgetSnapshot::TopApp>());
    return apps;
}

// The keys in their fixed order, for the JSON object and the JSON text alike.
template <typename Out>
void putFields(Out& out, const WidgetSnapshot::Sleep& sleep)
{
    // drain is left out when absent, so the object holds two or three keys.
    out.field("seconds", sleep.seconds);
    out.ifPresent("drain", sleep.drain);
    out.field("dark_wakes", sleep.darkWakes);
}

template <typename Out>
void putFields(Out& out, const WidgetSnapshot::TopApp& app)
{
    out.field("app", app.app);
    out.field("cpu", app.cpu);
    out.ifPresent("power", app.power);
    out.ifPresent("gpu", app.gpu);
}

// The keys come out in this order, not in member order; from_json looks each key up by name, so
// this order only shapes the bytes written.
template <typename Out>
void putFields(Out& out, const WidgetSnapshot& snapshot)
{
    out.field("current", snapshot.current);
    out.field("mode", snapshot.mode);
    // The closed set's fixed word, as it codes itself.
    out.field("language", rawWord(snapshot.language));
    out.ifPresent("night", snapshot.night);
    out.field("stale_after", snapshot.staleAfter);
    out.ifPresent("power_watts", snapshot.powerWatts);
    out.ifPresent("drain_rate", snapshot.drainRate);
    out.ifPresent("hours_left", snapshot.hoursLeft);
    out.ifPresent("last_sleep", snapshot.lastSleep);
    // An absent list leaves the key out, while a present empty list is written as [], so the two
    // stay distinct after a round trip.
    out.ifPresent("top_apps", snapshot.topApps);
}

} // namespace

// staleAfter is not in the initializer list, so it keeps its member default, defaultStaleAfter.
WidgetSnapshot::WidgetSnapshot(CurrentReading current, QString mode, std::optional<double> powerWatts,
                               std::optional<double> drainRate, std::optional<double> hoursLeft,
                               std::optional<Sleep> lastSleep, std::vector<TopApp> topApps,
                               std::optional<NightSummary> night, Language language)
    : current(std::move(current))
    , mode(std::move(mode))
    , powerWatts(powerWatts)
    , drainRate(drainRate)
    , hoursLeft(hoursLeft)
    , lastSleep(lastSleep)
    , topApps(std::move(topApps))
    , night(std::move(night))
    , language(language)
{
}

// The reading's ts, turned into a double so it can be compared with now.
double WidgetSnapshot::readAt() const
{
    return static_cast<double>(current.ts);
}

// Strictly greater. With staleAfter 150 and a reading at 1000, now 1150 gives 150, which is still
// fresh, and now 1151 is stale.
bool WidgetSnapshot::isStale(double now) const
{
    return now - readAt() > static_cast<double>(staleAfter);
}

void to_json(Json& json, const WidgetSnapshot::Sleep& sleep)
{
    Coding::ObjectBuilder<Json> out(json);
    putFields(out, sleep);
}

void writeJson(JsonText& out, const WidgetSnapshot::Sleep& sleep)
{
    out.beginObject();
    putFields(out, sleep);
    out.endObject();
}

void from_json(const Json& json, WidgetSnapshot::Sleep& sleep)
{
    // A non-object is refused before any key is looked up.
    Coding::requireObject(json, "The last sleep");
    sleep = WidgetSnapshot::Sleep{
        .seconds = Coding::required<std::int64_t>(json, "seconds"),
        .drain = Coding::optional<std::int64_t>(json, "drain"),
        .darkWakes = Coding::required<std::int64_t>(json, "dark_wakes"),
    };
}

void to_json(Json& json, const WidgetSnapshot::TopApp& app)
{
    Coding::ObjectBuilder<Json> out(json);
    putFields(out, app);
}

void writeJson(JsonText& out, const WidgetSnapshot::TopApp& app)
{
    out.beginObject();
    putFields(out, app);
    out.endObject();
}

void from_json(const Json& json, WidgetSnapshot::TopApp& app)
{
    Coding::requireObject(json, "A top app");
    app = WidgetSnapshot::TopApp{
        .app = Coding::required<QString>(json, "app"),
        .cpu = Coding::required<double>(json, "cpu"),
        .power = Coding::optional<double>(json, "power"),
        .gpu = Coding::optional<double>(json, "gpu"),
    };
}

void to_json(Json& json, const WidgetSnapshot& snapshot)
{
    Coding::ObjectBuilder<Json> out(json);
    putFields(out, snapshot);
}

void writeJson(JsonText& out, const WidgetSnapshot& snapshot)
{
    out.beginObject();
    putFields(out, snapshot);
    out.endObject();
}

// staleAfter is read from the file rather than defaulted, so a reader uses the limit the writer
// chose.
void from_json(const Json& json, WidgetSnapshot& snapshot)
{
    using Coding::optional;
    using Coding::required;
    Coding::requireObject(json, "The widget snapshot");
    // Fields fill a local copy that is moved in only at the end. A DecodingError partway through
    // leaves the caller's snapshot untouched.
    WidgetSnapshot decoded;
    decoded.current = required<CurrentReading>(json, "current");
    decoded.mode = required<QString>(json, "mode");
    decoded.staleAfter = required<std::int64_t>(json, "stale_after");
    decoded.powerWatts = optional<double>(json, "power_watts");
    decoded.drainRate = optional<double>(json, "drain_rate");
    decoded.hoursLeft = optional<double>(json, "hours_left");
    decoded.lastSleep = optional<WidgetSnapshot::Sleep>(json, "last_sleep");
    decoded.topApps = topAppsOf(json);
    decoded.night = optional<NightSummary>(json, "night");
    decoded.language = required<Language>(json, "language");
    snapshot = std::move(decoded);
}

namespace WidgetSnapshotFile {

QByteArray encoded(const WidgetSnapshot& snapshot)
{
    // Written straight out, the same bytes as the dump of its JSON object;
    // a snapshot is under a few kilobytes.
    JsonText out(4096);
    writeJson(out, snapshot);
    return out.bytes();
}

void save(const SharedContainer& container, const WidgetSnapshot& snapshot)
{
    // Rewritten after every reading from the history: no need to wait for the disk.
    AtomicFile::write(container.widgetSnapshot(), encoded(snapshot), AtomicFile::Durability::deferred);
}

// Only a missing file gives none. Every other failure throws, so a caller can tell "nothing
// published yet" from "published but unusable".
std::optional<WidgetSnapshot> load(const SharedContainer& container)
{
    // Refusing anything but a regular file keeps a pipe placed there from
    // blocking the reader, and the limit keeps a huge file out of memory.
    const auto file = RegularFile::readChecked(container.widgetSnapshot(), largestFile);
    // No default branch: each kind is handled by name, and only a successful read falls through to
    // parsing.
    switch (file.kind) {
    case RegularFile::Result::Kind::read:
        break;
    case RegularFile::Result::Kind::missing:
        return std::nullopt;
    case RegularFile::Result::Kind::notRegular:
        throw ReadError("the widget snapshot is no regular file");
    case RegularFile::Result::Kind::tooLarge:
        throw ReadError("the widget snapshot is larger than " + std::to_string(largestFile) + " bytes");
    case RegularFile::Result::Kind::unreadable:
        throw ReadError("the widget snapshot cannot be read");
    }
    // Both parse errors and type errors from get surface as nlohmann::json::exception, and the
    // decoders' own DecodingError is caught beside them. Both become ReadError with the original
    // what() appended.
    try {
        return Json::parse(file.bytes.constBegin(), file.bytes.constEnd()).get<WidgetSnapshot>();
    } catch (const nlohmann::json::exception& error) {
        throw ReadError(std::string("the widget snapshot is invalid: ") + error.what());
    } catch (const DecodingError& error) {
        throw ReadError(std::string("the widget snapshot is invalid: ") + error.what());
    }
}

} // namespace WidgetSnapshotFile
} // namespace quillmere
