#include "QuillmereCore/CrashFile.h"

#include "QuillmereCore/Graphemes.h"
#include "QuillmereCore/JsonFields.h"
#include "QuillmereCore/RegularFile.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace quillmere::CrashFile {
namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// How much of the system's own message goes into the one-line summary.
constexpr int summaryMessageLength = 160;

std::optional<nlohmann::json> parseObject(std::string_view text)
{
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

// The messages of the "application specific information": a map from
// image to the lists of texts it left; any other shape gives nothing.
QStringList specificMessages(const nlohmann::json& body)
{
    const auto* asi = JsonFields::map(body, "asi");
    if (!asi)
        return {};
    QStringList messages;
    for (const auto& [image, list] : asi->items()) {
        if (!list.is_array())
            return {};
        for (const auto& message : list) {
            const auto text = JsonFields::text(message);
            if (!text)
                return {};
            messages.append(*text);
        }
    }
    return messages;
}

QString summary(const nlohmann::json& body)
{
    QStringList parts;
    if (const auto* exception = JsonFields::map(body, "exception")) {
        if (auto type = JsonFields::text(*exception, "type"))
            parts.append(*type);
        if (auto signal = JsonFields::text(*exception, "signal"))
            parts.append(*signal);
    }
    if (const auto* termination = JsonFields::map(body, "termination")) {
        if (auto indicator = JsonFields::text(*termination, "indicator"); indicator && !indicator->isEmpty())
            parts.append(*indicator);
    }
    if (const QStringList messages = specificMessages(body); !messages.isEmpty())
        parts.append(Graphemes::first(messages.first(), summaryMessageLength));
    return parts.isEmpty() ? QStringLiteral("Crash") : parts.join(separator);
}

// A source line as the file wrote it: a number, or (rarely) text.
std::optional<QString> sourceLine(const nlohmann::json& frame)
{
    const auto found = frame.find("sourceLine");
    if (found == frame.end())
        return std::nullopt;
    if (found->is_number())
        return QString::fromStdString(found->dump());
    return JsonFields::text(*found);
}

QString describe(const QString& image, const nlohmann::json& frame)
{
    QStringList parts{image};
    const auto symbol = JsonFields::text(frame, "symbol");
    if (symbol)
        parts.append(*symbol);
    const auto sourceFile = JsonFields::text(frame, "sourceFile");
    if (sourceFile) {
        QString place = sourceFile->section(QLatin1Char('/'), -1);
        if (const auto line = sourceLine(frame))
            place += QLatin1Char(':') + *line;
        parts.append(place);
    }
    if (!symbol && !sourceFile) {
        QString offset = QStringLiteral("+0x");
        if (const auto value = JsonFields::count(frame, "imageOffset"))
            offset += QString::number(*value, 16);
        parts.append(offset);
    }
    return parts.join(separator);
}

// The first frame of the faulting thread that lies in one of our programs.
QString faultingFrame(const nlohmann::json& body)
{
    const auto* threads = JsonFields::listOfMaps(body, "threads");
    const auto* images = JsonFields::listOfMaps(body, "usedImages");
    if (!threads || !images)
        return {};

    std::optional<std::uint64_t> faulting;
    const auto named = body.find("faultingThread");
    if (named != body.end() && named->is_number()) {
        faulting = JsonFields::count(*named); // a negative or broken index finds no thread
    } else {
        faulting = 0;
        for (std::size_t index = 0; index < threads->size(); ++index) {
            if (JsonFields::isTrue((*threads)[index], "triggered")) {
                faulting = index;
                break;
            }
        }
    }
    if (!faulting || *faulting >= threads->size())
        return {};

    const auto* frames = JsonFields::listOfMaps((*threads)[*faulting], "frames");
    if (!frames)
        return {};
    for (const auto& frame : *frames) {
        const auto imageIndex = JsonFields::count(frame, "imageIndex");
        if (!imageIndex || *imageIndex >= images->size())
            continue;
        const auto image = JsonFields::text((*images)[*imageIndex], "name");
        if (image && processes().contains(*image))
            return describe(*image, frame);
    }
    return {};
}

QString textOr(const nlohmann::json& object, const char* key, const QString& fallback)
{
    return JsonFields::text(object, key).value_or(fallback);
}

// The file names the user's home folder in plain paths and, inside JSON
// strings, with every slash escaped ("\/Users\/name"): both forms go.
QString withoutHome(QString text, const QString& home)
{
    if (home.isEmpty())
        return text;
    QString escaped = home;
    escaped.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    text.replace(escaped, QStringLiteral("~"));
    text.replace(home, QStringLiteral("~"));
    return text;
}

} // namespace

const std::map<QString, QString>& processes()
{
    static const std::map<QString, QString> table{
        {QStringLiteral("Quillmere"), QStringLiteral("app")},
        {QStringLiteral("QuillmereAgent"), QStringLiteral("agent")},
        {QStringLiteral("QuillmereWidgetExtension"), QStringLiteral("widget")},
    };
    return table;
}

std::optional<QString> process(const QString& fileName)
{
    if (!fileName.endsWith(QStringLiteral(".ips")))
        return std::nullopt;
    const qsizetype hyphen = fileName.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return std::nullopt;
    const auto found = processes().find(fileName.left(hyphen));
    if (found == processes().end())
        return std::nullopt;
    return found->second;
}

std::optional<QString> readText(const QString& path)
{
    const auto bytes = RegularFile::read(path, largestFile);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

std::optional<CrashReport> report(const QString& text, const QString& mac, const QString& home)
{
    const std::string bytes = text.toStdString();
    if (static_cast<qint64>(bytes.size()) > largestFile)
        return std::nullopt;
    const auto lineEnd = bytes.find('\n');
    if (lineEnd == std::string::npos)
        return std::nullopt;
    const std::string_view whole(bytes);
    const auto header = parseObject(whole.substr(0, lineEnd));
    if (!header)
        return std::nullopt;
    const auto body = parseObject(whole.substr(lineEnd + 1));
    if (!body)
        return std::nullopt;

    auto executable = JsonFields::text(*header, "app_name");
    if (!executable)
        executable = JsonFields::text(*header, "name");
    if (!executable)
        return std::nullopt;
    const auto label = processes().find(*executable);
    if (label == processes().end())
        return std::nullopt;

    const QString unknown = QStringLiteral("?");
    QString payload = withoutHome(text, home);
    if (payload.toUtf8().size() > largestPayload)
        payload.clear();

    return CrashReport{
        label->second,
        CrashReport::Kind::crash,
        summary(*body),
        faultingFrame(*body),
        textOr(*header, "app_version", unknown) + QStringLiteral(" (") + textOr(*header, "build_version", unknown)
            + QLatin1Char(')'),
        mac,
        textOr(*header, "os_version", QString()),
        payload,
    };
}

} // namespace quillmere::CrashFile
