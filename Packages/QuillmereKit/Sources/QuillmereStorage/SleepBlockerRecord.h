#pragma once

#include "QuillmereCore/Coding.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace quillmere {

// A power assertion that kept the Mac awake, from start to the latest time it
// was seen held (or its release).
struct SleepBlockerRecord {
    // Seen by the recorder among the current assertions ("live"), or read from
    // the power log ("log"). The two are kept apart: one assertion seen both
    // ways is stored twice.
    enum class Source { live, log };

    Source source = Source::live;
    QString holder; // the holding process
    std::optional<QString> onBehalfOf = std::nullopt; // the process the assertion was taken for
    QString type;
    QString name;
    std::int64_t start = 0;
    std::int64_t end = 0;

    friend bool operator==(const SleepBlockerRecord&, const SleepBlockerRecord&) = default;
};

inline constexpr std::array allSleepBlockerSources = {SleepBlockerRecord::Source::live,
                                                      SleepBlockerRecord::Source::log};

// "live" or "log".
QString rawWord(SleepBlockerRecord::Source source);
std::optional<SleepBlockerRecord::Source> sleepBlockerSourceFromWord(const QString& word);

} // namespace quillmere
