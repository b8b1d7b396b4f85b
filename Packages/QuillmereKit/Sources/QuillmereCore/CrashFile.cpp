#include "QuillmereCore/CrashFile.h"

#include "QuillmereCore/Graphemes.h"
#include "QuillmereCore/JsonFields.h"
#include "QuillmereCore/RegularFile.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdio>
#include <istream>
#include <streambuf>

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

// The longest header line of a streamed crash file; real ones hold a few
// hundred bytes.
constexpr std::size_t largestHeader = 64 * 1024;

bool among(std::string_view key, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), key) != names.end();
}

// Whether a key of the body, at depth (1 for the body's own keys) and under
// the body's key top, is one that a report reads.
bool isReportField(int depth, std::string_view top, std::string_view key)
{
    switch (depth) {
    case 1:
        return among(key, {"exception", "termination", "asi", "threads", "faultingThread", "usedImages"});
    case 2:
        if (top == "exception")
            return among(key, {"type", "signal"});
        return top == "termination" ? key == "indicator" : top == "asi";
    case 3: // a thread's or an image's own keys
        if (top == "threads")
            return among(key, {"triggered", "frames"});
        return top == "usedImages" && key == "name";
    case 5: // a frame's keys
        return top == "threads" && among(key, {"imageIndex", "symbol", "sourceFile", "sourceLine", "imageOffset"});
    default:
        return false;
    }
}

// A stream over the rest of an open file, read in large pieces.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(std::FILE* file)
        : m_file(file)
    {
    }

protected:
    int_type underflow() override
    {
        const std::size_t count = std::fread(m_piece.data(), 1, m_piece.size(), m_file);
        if (count == 0)
            return traits_type::eof();
        setg(m_piece.data(), m_piece.data(), m_piece.data() + count);
        return traits_type::to_int_type(m_piece.front());
    }

private:
    std::FILE* m_file;
    std::array<char, 64 * 1024> m_piece {};
};

// The body of a crash file streamed from file, with only the fields a report
// reads: memory follows those fields, not the file's size.
nlohmann::json reportFields(std::FILE* file)
{
    FileBuffer buffer(file);
    std::istream stream(&buffer);
    std::string top;
    const auto keep = [&top](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event != nlohmann::json::parse_event_t::key)
            return true;
        const auto& key = parsed.get_ref<const std::string&>();
        if (depth == 1)
            top = key;
        return isReportField(depth, top, key);
    };
    return nlohmann::json::parse(stream, keep, false);
}

CrashReport build(const nlohmann::json& header, const nlohmann::json& body, const QString& label, const QString& mac,
                  QString payload)
{
    const QString unknown = QStringLiteral("?");
    return CrashReport{
        label,
        CrashReport::Kind::crash,
        summary(body),
        faultingFrame(body),
        textOr(header, "app_version", unknown) + QStringLiteral(" (") + textOr(header, "build_version", unknown)
            + QLatin1Char(')'),
        mac,
        textOr(header, "os_version", QString()),
        std::move(payload),
    };
}

// The process label of the program a header names; none for other programs.
std::optional<QString> label(const nlohmann::json& header)
{
    auto executable = JsonFields::text(header, "app_name");
    if (!executable)
        executable = JsonFields::text(header, "name");
    if (!executable)
        return std::nullopt;
    const auto found = processes().find(*executable);
    if (found == processes().end())
        return std::nullopt;
    return found->second;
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
    const auto process = label(*header);
    if (!process)
        return std::nullopt;
    QString payload = withoutHome(text, home);
    if (payload.toUtf8().size() > largestPayload)
        payload.clear();
    return build(*header, *body, *process, mac, std::move(payload));
}

std::optional<CrashReport> read(const QString& path, const QString& mac, const QString& home)
{
    const auto stream = RegularFile::open(path);
    if (stream.kind != RegularFile::Result::Kind::read)
        return std::nullopt;
    if (stream.size <= largestFile) {
        const auto text = readText(path);
        return text ? report(*text, mac, home) : std::nullopt;
    }
    // Far too large for a payload, and too large to hold whole: the header
    // line, then of the body only what the report uses, as it streams in.
    std::string headerLine;
    for (int c = std::fgetc(stream.file.get()); c != '\n'; c = std::fgetc(stream.file.get())) {
        if (c == EOF || headerLine.size() >= largestHeader)
            return std::nullopt;
        headerLine.push_back(static_cast<char>(c));
    }
    const auto header = parseObject(headerLine);
    if (!header)
        return std::nullopt;
    const auto process = label(*header);
    if (!process)
        return std::nullopt;
    const nlohmann::json body = reportFields(stream.file.get());
    if (!body.is_object())
        return std::nullopt;
    return build(*header, body, *process, mac, QString());
}

} // namespace quillmere::CrashFile
