#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>

namespace quillmere {

// The Mac's marketing name for display and reports.
namespace MacName {

// The product name the device tree records, or else the family of the model
// identifier; never empty ("Mac" at the least). A Linux machine's is the name
// its firmware gives, or else "Linux".
QString current(const SystemRoot& root);

// The family name of a model identifier by its leading letters
// ("MacBookPro18,3" → "MacBook Pro"); "Mac" for a prefix not in the table.
QString family(const QString& model);

} // namespace MacName
} // namespace quillmere
