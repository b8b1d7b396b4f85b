#pragma once

#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/PowerLogSource.h"

namespace quillmere {

// The power-management log of a Linux machine: the sleeps, wakes and boots
// that its journal keeps, of every boot it still holds, as
// "/usr/bin/journalctl" exports them (JournalPowerLogParser reads them).
//
// The export tool rather than the journal's reader library: its JSON is the
// journal's own documented export, which a test (or another root) can provide
// as a fixture behind a fake tool, exactly as the Mac's log tool is provided;
// and the tool itself does the bounding, picking out of a journal of any size
// only the few records that tell of sleeps and boots, under the runner's
// time-out. Holds only its command runner; any thread may read.
class JournalPowerLog : public PowerLogSource {
public:
    explicit JournalPowerLog(Command command);

    // Runs the tool (up to 60 seconds) and reads what it printed. An empty
    // list when the journal holds nothing of the kind (the tool then exits
    // with 1, as grep does) but does hold the kernel's records. Throws
    // HardwareError::commandFailed when the journal shows none of the
    // kernel's records (a user who may not read the system's journal), and
    // the runner's errors otherwise (LaunchError, commandFailed); never fails
    // on the content of the journal.
    std::vector<PowerLogEntry> read() override;
    // The same, of the records from since (seconds since 1970) on only.
    std::vector<PowerLogEntry> readSince(std::int64_t since);

    // The tool's fixed arguments: every boot, as JSON, only the fields read,
    // only the kernel's lines of boots and sleeps and the records of the sleep
    // service and the login manager running as root.
    static const QStringList& arguments();
    // The arguments that ask for one of the kernel's records, of any kind.
    static const QStringList& probeArguments();

private:
    std::vector<PowerLogEntry> readWith(const QStringList& arguments);

    Command m_command;
};

} // namespace quillmere
