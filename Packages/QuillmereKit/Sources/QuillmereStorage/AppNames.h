#pragma once

#include "QuillmereCore/PowerMode.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere {

class Row;

// The app names met while reading app samples, each text numbered once in
// the order first met, so a reader that adds up millions of samples works on
// small numbers instead of names. Stored bytes that read as the same text
// (ill-formed UTF-8 read with replacement characters) get the same number.
class AppNames {
public:
    // The number of the name in the row's column, as stored.
    std::uint32_t number(const Row& row, int column);
    // The number of a name already read as text.
    std::uint32_t number(const QString& name);

    const QString& name(std::uint32_t number) const { return m_names[number]; }
    std::size_t size() const { return m_names.size(); }
    // Every name, by number.
    const std::vector<QString>& all() const { return m_names; }

private:
    // Found by the stored bytes, hashed, without making a string of them.
    struct BytesHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const noexcept { return std::hash<std::string_view> {}(bytes); }
    };

    std::vector<QString> m_names;
    std::vector<std::string> m_bytes; // each name as UTF-8, by number: the stored bytes of a well-formed name
    QHash<QString, std::uint32_t> m_byText;
    std::unordered_map<std::string, std::uint32_t, BytesHash, std::equal_to<>> m_byBytes;
    // The samples of one sweep come in name order and most apps run from
    // one sweep to the next: the next sample usually names the app that
    // followed the last one named in the sweep before.
    std::vector<std::uint32_t> m_next;
    std::uint32_t m_last = noName;
    static constexpr std::uint32_t noName = ~std::uint32_t(0);
};

// One app sample as the reports add them up: its app by its number in the
// AppNames of the read.
struct AppSampleFigures {
    std::int64_t ts = 0;
    std::uint32_t app = 0;
    PowerMode mode = PowerMode::onBattery;
    bool hasEnergy = false; // whether the row held an energy figure
    double cpu = 0;
    double energy = 0; // 0 when the row holds none
    double gpu = 0;    // 0 when the row holds none

    friend bool operator==(const AppSampleFigures&, const AppSampleFigures&) = default;
};

// One sweep's time, power mode and all apps' energy figures together.
struct SweepEnergy {
    std::int64_t ts = 0;
    PowerMode mode = PowerMode::onBattery;
    std::optional<double> totalEnergy = std::nullopt;

    friend bool operator==(const SweepEnergy&, const SweepEnergy&) = default;
};

} // namespace quillmere
