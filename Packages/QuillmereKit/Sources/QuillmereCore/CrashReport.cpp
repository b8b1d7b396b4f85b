/*
 * Converts crash reports to and from a flat JSON object of eight text keys, with the kind enum
 * written as its fixed word. It also pulls the first frame that lies in the program's own binaries
 * out of a system diagnostic's call-stack tree. Decoding checks the object and the kind word
 * before it reads the other keys, so an unknown word throws DecodingError and is never replaced by
 * a default kind. The frame search picks one stack, then follows only first children, down to a
 * fixed depth.
 */
#include "QuillmereCore/CrashReport.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereCore/JsonFields.h"

#include <nlohmann/json.hpp>

#include <array>

namespace quillmere {
namespace {

// The kinds crashKindFromWord hands to caseOfWord to match a word against; keep this list in step
// with Kind and rawWord.
constexpr std::array allKinds = {CrashReport::Kind::crash, CrashReport::Kind::hang, CrashReport::Kind::cpu,
                                 CrashReport::Kind::diskWrites};

// A call stack can be deep, or (when hand-made) endless: give up well before
// the walk costs anything.
constexpr int deepestFrame = 512;

// Shortens the eight required-text reads in from_json; a missing key or a non-string value throws
// from Coding::required.
QString requiredText(const nlohmann::json& j, const char* key)
{
    return Coding::required<QString>(j, key);
}

} // namespace

QString rawWord(CrashReport::Kind kind)
{
    // There is no default case, so a new enumerator left out of this switch can be caught by the
    // compiler's switch warning; the empty return below is reached only for a value outside the
    // enum.
    switch (kind) {
    case CrashReport::Kind::crash: return QStringLiteral("crash");
    case CrashReport::Kind::hang: return QStringLiteral("hang");
    case CrashReport::Kind::cpu: return QStringLiteral("cpu");
    case CrashReport::Kind::diskWrites: return QStringLiteral("diskWrites");
    }
    return {};
}

std::optional<CrashReport::Kind> crashKindFromWord(const QString& word)
{
    return caseOfWord(allKinds, word);
}

void to_json(nlohmann::json& j, const CrashReport& report)
{
    // Every field is written as a UTF-8 std::string. nlohmann::json keeps its keys sorted, so the
    // written order is alphabetical, not the order listed here.
    j = nlohmann::json{
        {"process", report.process.toStdString()}, {"kind", rawWord(report.kind).toStdString()},
        {"summary", report.summary.toStdString()}, {"frame", report.frame.toStdString()},
        {"app", report.app.toStdString()},         {"mac", report.mac.toStdString()},
        {"macos", report.macos.toStdString()},     {"payload", report.payload.toStdString()},
    };
}

void from_json(const nlohmann::json& j, CrashReport& report)
{
    Coding::requireObject(j, "A crash report");
    // The kind is read and checked before any other key, so an unknown word is reported even when
    // other keys are also missing.
    const QString word = requiredText(j, "kind");
    const auto kind = crashKindFromWord(word);
    if (!kind)
        throw DecodingError("\"" + word.toStdString() + "\" names no crash report kind");
    // The braced initialiser evaluates left to right in member order (process, kind, summary,
    // frame, app, mac, macos, payload), so the first missing key in that order is the one that
    // throws.
    report = CrashReport{requiredText(j, "process"), *kind,
                         requiredText(j, "summary"), requiredText(j, "frame"),
                         requiredText(j, "app"),     requiredText(j, "mac"),
                         requiredText(j, "macos"),   requiredText(j, "payload")};
}

QString CrashReport::ownFrame(const nlohmann::json& callStackTree, const QSet<QString>& binaries)
{
    const auto* stacks = JsonFields::listOfMaps(callStackTree, "callStacks");
    // A missing key, a non-list value, a list holding any non-map entry, or an empty list each
    // give empty text.
    if (!stacks || stacks->empty())
        return {};
    // The stack of the thread the system blames, or else the first one.
    const nlohmann::json* stack = &stacks->front();
    for (const auto& candidate : *stacks) {
        if (JsonFields::isTrue(candidate, "threadAttributed")) {
            stack = &candidate;
            break;
        }
    }
    const auto* roots = JsonFields::listOfMaps(*stack, "callStackRootFrames");
    if (!roots || roots->empty())
        return {};

    // Only the first child of each frame is the path the thread was on.
    const nlohmann::json* frame = &roots->front();
    for (int depth = 1; depth <= deepestFrame; ++depth) {
        const auto binary = JsonFields::text(*frame, "binaryName");
        if (binary && binaries.contains(*binary)) {
            // A missing or non-count offset counts as 0. For example, binary "Quillmere", offset
            // 4660 and uuid "ABC" give "Quillmere +0x1234 (ABC)".
            const auto offset = JsonFields::count(*frame, "offsetIntoBinaryTextSegment").value_or(0);
            const auto uuid = JsonFields::text(*frame, "binaryUUID").value_or(QStringLiteral("?"));
            return *binary + QStringLiteral(" +0x") + QString::number(offset, 16) + QStringLiteral(" (") + uuid
                + QLatin1Char(')');
        }
        // A frame without children ends the walk with no frame found; after deepestFrame frames
        // the loop also gives up.
        const auto* children = JsonFields::listOfMaps(*frame, "subFrames");
        if (!children || children->empty())
            return {};
        frame = &children->front();
    }
    return {};
}

} // namespace quillmere
