#pragma once

#include "QuillmereHardware/PowerLogEntry.h"

#include <QByteArrayView>

#include <vector>

namespace quillmere {

// Reads the sleeps, wakes and boots of a Linux machine from its journal, as
// "journalctl --output=json" prints it: one JSON object a line, each value a
// text. The records read:
//   - the kernel's first line of a boot ("Linux version …"): a boot, dated by
//     the record's wall-clock time minus its time since boot;
//   - the sleep service's "sleep state entered" and "left" records (by their
//     message identifiers): a sleep and the wake that ends it; an attempt the
//     service reports as failed never slept and gives neither;
//   - the kernel's "PM: suspend entry (<kind>)" or hibernation entry inside a
//     sleep: the sleep's kind ("s2idle", "deep", "hibernate", …) as its cause,
//     else the sleep service's own word for it ("suspend", …);
//   - the kernel's "PM: Triggering wakeup from IRQ <n>" inside a sleep: the
//     wake's cause and detail "IRQ <n>"; a wake without it has neither;
//   - the login manager's "Lid closed." and "Lid opened.": a sleep begun with
//     the lid closed has the detail "Lid closed".
// Only the kernel's records and those of the two services running as root are
// believed: any program may log under a service's name, not under its process.
// The journal keeps no charge, power source, display change, dark wake or wake
// request: those stay absent. Stateless and never fails: a line that is no
// such record, too long or malformed, is skipped.
namespace JournalPowerLogParser {

// The entries of the whole export, in the power log's order: by time, then
// within one second by kind as every power log orders them.
std::vector<PowerLogEntry> parse(QByteArrayView output);

} // namespace JournalPowerLogParser
} // namespace quillmere
