#pragma once

#include "QuillmereHardware/BackgroundItem.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// Reads the background-task dump ("sfltool dumpbtm") and launchd's list of
// disabled labels. Pure functions over text; malformed input never fails, it
// just yields less.
namespace BackgroundItemParser {

// One numbered entry of the dump: its "Key: value" lines (the first value of
// a repeated key stays).
using DumpRecord = QHash<QString, QString>;
// The records after one "Records for UID" heading.
using Section = std::vector<DumpRecord>;

std::vector<Section> sections(const QString& dump);

// The item one record describes, or none. parents maps each identifier of the
// record's section to its record; paths under "/Users/<uid>/" are reported
// under home.
std::optional<BackgroundItem> item(const DumpRecord& record, const QHash<QString, DumpRecord>& parents,
                                   std::uint32_t uid, const QString& home, const QSet<QString>& disabledLabels);

// The items of the whole dump in dump order; a repeated identifier is dropped,
// the first occurrence staying.
std::vector<BackgroundItem> parse(const QString& dump, std::uint32_t uid, const QString& home,
                                  const QSet<QString>& disabledLabels);

// The labels that "launchctl print-disabled" marks "=> disabled".
QSet<QString> disabledLabels(const QString& output);

} // namespace BackgroundItemParser
} // namespace quillmere
