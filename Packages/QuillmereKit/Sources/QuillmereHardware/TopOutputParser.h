#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// Reads the output of one run of "top" in logging mode with the columns pid,
// cpu and power, a line at a time, and hands out each complete sample's rows.
// The first sample of a run is never handed out (its figures cover no
// interval); every later sample is handed out once: as soon as its row count
// reaches the total its header announced, or else when the next header arrives.
class TopOutputParser {
public:
    struct Row {
        std::int32_t pid = 0;
        double cpu = 0;
        double power = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // The machine's active processors times 200, worked out once: a CPU or
    // power figure above it is a glitch of the tool, not a measurement.
    static double impossible();
    // The same for a machine with activeProcessors (at least one counts).
    static double impossibleFor(long activeProcessors);

    // A fresh parser: no sample seen, no rows, no total, nothing handed out.
    // impossibleLimit stands for impossible() where a test sets the machine.
    explicit TopOutputParser(double impossibleLimit = impossible());

    // Takes one line (without its line feed); returns the rows of a sample that
    // is complete with this line, or none.
    std::optional<std::vector<Row>> feed(QStringView line);

    // The number of sample headers seen so far.
    int samplesStarted() const { return m_samplesStarted; }
    // The rows of the current sample.
    const std::vector<Row>& rows() const { return m_rows; }
    // The process total the current sample's header announced.
    std::optional<std::int64_t> expected() const { return m_expected; }
    // Whether the current sample has been handed out.
    bool emitted() const { return m_emitted; }

private:
    static std::optional<Row> row(QStringView line, double impossibleLimit);

    int m_samplesStarted = 0;
    std::vector<Row> m_rows;
    std::optional<std::int64_t> m_expected;
    bool m_emitted = false;
    double m_impossible;
};

} // namespace quillmere
