#pragma once

#include "QuillmereReports/DailyReport.h"
#include "QuillmereStorage/AppNames.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere {

// The apps' draw on battery over one window, added up from its sweeps and
// its app samples as they are read, in time order; the apps by their
// numbers in the AppNames of the read.
class BatteryDraw {
public:
    void add(const SweepEnergy& sweep);
    void add(const AppSampleFigures& sample);

    // The apps that drew most, at most limit of them: by their summed energy
    // figure where a sample has one, else its CPU, highest first, equal ones
    // by name.
    std::vector<DailyReport::AppSummary> summary(const AppNames& names, std::size_t limit) const;

private:
    // One app's samples, each sum taken in the samples' order.
    struct Draw {
        double weight = 0; // the energy figure where a sample has one, else its CPU
        double cpu = 0;
        double peak = 0;
        double energy = 0;
        bool measuredEnergy = false;
        std::int64_t samples = 0;
    };

    std::int64_t m_sweeps = 0;
    std::int64_t m_energySweeps = 0;
    double m_totalEnergy = 0;
    std::vector<Draw> m_draws; // by app number; an app without samples has none
    std::vector<std::int64_t> m_sampleTimes;
};

} // namespace quillmere
