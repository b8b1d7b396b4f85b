#pragma once

#include <QSet>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace quillmere {

// One crash or diagnostic event of one of the programs, as it waits in the
// crash outbox and as it is uploaded.
struct CrashReport {
    enum class Kind { crash, hang, cpu, diskWrites };

    QString process; // "app", "agent" or "widget"
    Kind kind = Kind::crash;
    QString summary;
    QString frame; // the first frame in the program's own code, empty when none was found
    QString app;   // version and build
    QString mac;
    QString macos;
    QString payload; // the full raw report text, or empty

    // The first frame of a diagnostic's call-stack tree that lies in one of
    // binaries, as "<binary> +0x<offset> (<uuid>)"; empty text when the tree
    // has none or lacks a part it should have.
    static QString ownFrame(const nlohmann::json& callStackTree, const QSet<QString>& binaries);

    friend bool operator==(const CrashReport&, const CrashReport&) = default;
};

// The fixed word of a kind ("crash", "hang", "cpu", "diskWrites").
QString rawWord(CrashReport::Kind kind);
// The kind of a word; only the exact fixed words are accepted.
std::optional<CrashReport::Kind> crashKindFromWord(const QString& word);

// All eight keys are always written and all are required when reading.
void to_json(nlohmann::json& j, const CrashReport& report);
void from_json(const nlohmann::json& j, CrashReport& report);

} // namespace quillmere
