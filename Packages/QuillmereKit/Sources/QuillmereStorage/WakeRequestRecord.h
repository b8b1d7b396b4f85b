#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// A scheduled wake request found in the power log.
struct WakeRequestRecord {
    std::int64_t ts = 0; // when the request was logged
    QString process; // who asked
    QString request;
    std::optional<QString> info = std::nullopt;
    std::int64_t wakeAt = 0; // when the Mac was asked to wake

    friend bool operator==(const WakeRequestRecord&, const WakeRequestRecord&) = default;
};

} // namespace quillmere
