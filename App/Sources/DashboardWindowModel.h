#pragma once

#include "DashboardSection.h"
#include "Strings.h"

#include "QuillmereCore/WidgetSnapshot.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// Every decision the dashboard window takes about what it shows: the badge of
// each sidebar row, the status line under the title and what fills the
// detail column. The window only lays these out.
namespace DashboardWindowModel {

// What the detail column shows, the first that holds.
enum class Detail {
    page,    // the controller has pages: the web view
    failure, // the controller's failure text, selectable
    waiting, // no snapshot yet: "Waiting for the first reading"
    loading, // a snapshot but no pages yet: "Preparing the reports…"
};

Detail detail(bool hasPages, bool hasFailure, bool hasSnapshot);
// The text key of the progress states ("waiting", "loading"); none for the others.
std::optional<QString> progressKey(Detail detail);

// The sidebar badge of a section: the charge on "now", the health on
// "health", the last night's (else the last sleep's) drain on "sleep"; none
// without a snapshot and on every other section.
std::optional<QString> figure(DashboardSection section, const std::optional<WidgetSnapshot>& snapshot);

// A drain in percentage points lost: "−7%" (U+2212), "0%", or "+3%" for a gain.
QString drainText(std::int64_t drain);

// "Waiting for the first reading" without a snapshot; otherwise "Live" or,
// once the reading is more than its staleAfter seconds old at `now`,
// "Reading delayed", then " · " and the reading's clock time in the language.
QString status(const std::optional<WidgetSnapshot>& snapshot, double now, const Strings& strings,
               const QTimeZone& zone = QTimeZone::systemTimeZone());

// When the status next changes on its own, without a new reading: one second
// after the reading turns stale; none once it is delayed or without a
// snapshot. The window redraws then, so "Live" does not outlast an agent that
// stopped publishing.
std::optional<double> statusChangesAt(const std::optional<WidgetSnapshot>& snapshot, double now);

} // namespace DashboardWindowModel
} // namespace quillmere
