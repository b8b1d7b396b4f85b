// What the agent's minute costs at the least on this machine: the kernel work
// every reading needs, done once a minute on one bare thread, with no event
// loop, bus, report or other thread around it. Its figure is the floor under
// the agent's own (bench/agent-cost.sh), measured the same way: processor time
// an hour from the process's "schedstat", waking included, the first minute
// left out.
//
//   agent-floor-bench <work> <minutes> <laptop root> <store>
//
// work is what each minute does:
//   none       wake up and nothing else
//   processes  read every process's counters, as the minute's process sample
//   rest       read the battery's and adapter's files under the laptop root's
//              sys/class/power_supply, store one reading in its own
//              transaction, replace a 3 KB file beside the store
//   all        processes, then rest
// The store is one of agent-cost-history's; a row is written into its readings
// far in the future, so that no reading of its history is touched.

#include "Platform/ProcessCounters/ProcessCounters.h"
#include "Platform/SystemRoot/SystemRoot.h"
#include "QuillmereCore/AtomicFile.h"
#include "QuillmereStorage/Database.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quillmere;

namespace {

// Milliseconds this process has run, waking and all: the first figure of its
// "schedstat", in nanoseconds.
double processMilliseconds()
{
    QFile schedule(QStringLiteral("/proc/self/schedstat"));
    if (!schedule.open(QIODevice::ReadOnly))
        return 0;
    return schedule.readLine().split(' ').value(0).toDouble() / 1e6;
}

double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The numbers in the files of each supply folder, as a reading takes them.
std::vector<qint64> readSupplies(const QString& folder)
{
    std::vector<qint64> figures;
    for (const QString& supply : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir files(folder + u'/' + supply);
        for (const QString& name : files.entryList(QDir::Files)) {
            QFile file(files.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                figures.push_back(file.readAll().trimmed().toLongLong());
        }
    }
    return figures;
}

void storeReading(Database& store, const std::vector<qint64>& figures)
{
    constexpr qint64 farFuture = 100'000'000;
    std::vector<SQLValue> bindings {SQLValue(qint64(std::time(nullptr)) + farFuture)};
    for (std::size_t i = 0; i < 5; ++i)
        bindings.emplace_back(i < figures.size() ? figures[i] : qint64(0));
    store.execute("BEGIN IMMEDIATE");
    store.run("INSERT OR REPLACE INTO readings (ts, charge, mode, remaining_mah, full_mah, voltage_mv, amperage_ma) "
              "VALUES (?, ?, 'battery', ?, ?, ?, ?)",
              bindings);
    store.execute("COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    QTextStream err(stderr);
    const QString work = argc == 5 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int minutes = argc == 5 ? std::atoi(argv[2]) : 0;
    if (!QStringList {"none", "processes", "rest", "all"}.contains(work) || minutes < 1) {
        err << "usage: agent-floor-bench none|processes|rest|all <minutes> <laptop root> <store>\n";
        return 2;
    }
    const QString supplies = QString::fromLocal8Bit(argv[3]) + QStringLiteral("/sys/class/power_supply");
    const QString storePath = QString::fromLocal8Bit(argv[4]);
    const bool processes = work == "processes" || work == "all";
    const bool rest = work == "rest" || work == "all";

    ProcessCounters counters(SystemRoot(QStringLiteral("/")));
    Database store(storePath);
    store.execute("PRAGMA synchronous = NORMAL");
    const QString published = storePath + QStringLiteral(".floor.json");
    const QByteArray snapshot(3000, 'x');

    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    double startedAt = 0;
    std::vector<double> each;
    for (int minute = 0; minute <= minutes; ++minute) {
        next.tv_sec += 60;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {
        }
        if (minute == 1)
            startedAt = processMilliseconds();
        const double before = threadMilliseconds();
        if (processes)
            counters.readAll();
        if (rest) {
            storeReading(store, readSupplies(supplies));
            AtomicFile::write(published, snapshot, AtomicFile::Durability::deferred);
        }
        if (minute >= 1)
            each.push_back(threadMilliseconds() - before);
    }
    const double perHour = (processMilliseconds() - startedAt) / minutes * 60;
    std::nth_element(each.begin(), each.begin() + std::ptrdiff_t(each.size() / 2), each.end());
    QTextStream(stdout) << work << ": " << qRound(perHour) << " ms an hour, waking included; the work "
                        << QString::number(each[each.size() / 2], 'f', 2) << " ms a minute, median, over "
                        << minutes << " minutes\n";
    QFile::remove(published);
    return 0;
}
