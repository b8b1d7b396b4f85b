// Writes a synthetic history into a new store file for the agent to record
// into: the history generator's laptop, ending at the given time (now by
// default), so that the agent continues it as it would its own.
//
//   agent-cost-history <store file> [days] [end]     (365, now)

#include "HistoryGenerator/HistoryGenerator.h"

#include "QuillmereCore/SystemClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <iostream>

using namespace quillmere;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    bool daysRead = true;
    bool endRead = true;
    const int days = arguments.size() > 2 ? arguments[2].toInt(&daysRead) : 365;
    const std::int64_t end =
        arguments.size() > 3 ? arguments[3].toLongLong(&endRead) : static_cast<std::int64_t>(systemClockSeconds());
    if (arguments.size() < 2 || !daysRead || !endRead || days <= 0) {
        std::cerr << "usage: agent-cost-history <store file> [days] [end]\n";
        return 2;
    }
    if (QFileInfo::exists(arguments[1])) {
        std::cerr << "agent-cost-history: " << qPrintable(arguments[1]) << " exists already\n";
        return 1;
    }
    QElapsedTimer generating;
    generating.start();
    const auto store = BatteryStore::open(arguments[1]);
    const bench::HistorySummary history = bench::HistoryGenerator(*store, 1).write(days, end);
    std::cout << days << " days of history in " << generating.elapsed() / 1000.0 << " s: " << history.readings
              << " readings, " << history.sessions << " sessions, " << history.sweeps << " sweeps, "
              << history.appSamples << " app samples\n";
    return 0;
}
