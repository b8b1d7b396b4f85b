#include "QuillmereHardware/TopOutputParser.h"

#include <QList>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

namespace quillmere {
namespace {

// The words of a line, split at any white space, empty words dropped.
std::vector<QStringView> words(QStringView line)
{
    std::vector<QStringView> result;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool space = i == line.size() || line[i].isSpace();
        if (space && start >= 0) {
            result.push_back(line.sliced(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return result;
}

// Numbers are read with from_chars, never through the process locale (Qt sets
// it from the environment, and a decimal comma would misread "12.5").
template <typename Number>
std::optional<Number> number(QStringView word)
{
    const std::string text = word.toString().toStdString();
    if (text.empty())
        return std::nullopt;
    Number value {};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (stop != end)
        return std::nullopt;
    // A decimal beyond a double's range is still a number, just not a usable one.
    if constexpr (std::is_floating_point_v<Number>) {
        if (error == std::errc::result_out_of_range)
            return std::nan("");
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

} // namespace

double TopOutputParser::impossible()
{
    static const double limit = impossibleFor(sysconf(_SC_NPROCESSORS_ONLN));
    return limit;
}

double TopOutputParser::impossibleFor(long activeProcessors)
{
    return static_cast<double>(std::max(activeProcessors, 1L)) * 200;
}

TopOutputParser::TopOutputParser(double impossibleLimit)
    : m_impossible(impossibleLimit)
{
}

std::optional<std::vector<TopOutputParser::Row>> TopOutputParser::feed(QStringView line)
{
    if (line.startsWith(u"Processes:")) {
        std::optional<std::vector<Row>> finished;
        if (m_samplesStarted >= 2 && !m_emitted)
            finished = m_rows;
        ++m_samplesStarted;
        m_rows.clear();
        m_emitted = false;
        // "Processes: 488 total, …": the words are separated by spaces only.
        const auto parts = line.split(u' ', Qt::SkipEmptyParts);
        m_expected = parts.size() >= 2 ? number<std::int64_t>(parts[1]) : std::nullopt;
        return finished;
    }
    const auto parsed = row(line, m_impossible);
    if (!parsed)
        return std::nullopt;
    m_rows.push_back(*parsed);
    if (m_samplesStarted >= 2 && !m_emitted && m_expected == static_cast<std::int64_t>(m_rows.size())) {
        m_emitted = true;
        return m_rows;
    }
    return std::nullopt;
}

std::optional<TopOutputParser::Row> TopOutputParser::row(QStringView line, double impossibleLimit)
{
    const auto parts = words(line);
    if (parts.size() < 3)
        return std::nullopt;
    const auto pid = number<std::int32_t>(parts[0]);
    const auto cpu = number<double>(parts[1]);
    const auto power = number<double>(parts[2]);
    if (!pid || !cpu || !power)
        return std::nullopt;
    // Top sometimes prints a wild figure for a process that just started; a
    // comparison with not-a-number fails too, so such rows count as idle.
    if (*cpu <= impossibleLimit && *power <= impossibleLimit)
        return Row {*pid, *cpu, *power};
    return Row {*pid, 0, 0};
}

} // namespace quillmere
