// Measures the dashboard window as the application opens it, with a history
// of one year in the store: the time from the open command (the window shown)
// to the first section drawn in the page, the first opening and the warm
// ones after it; and the memory of the application and of the web engine's
// processes before the first opening, with the dashboard open, and after it
// closed.
//
//   dashboard-window-bench [openings]     (6)

#include "HistoryGenerator/BenchHistory.h"
#include "HistoryGenerator/HistoryGenerator.h"
#include "HistoryGenerator/SilentNotificationCenter.h"

#include "AppModel.h"
#include "DashboardCommands.h"
#include "DashboardNotices.h"
#include "DashboardPageHost.h"
#include "DashboardSchemeHandler.h"
#include "DashboardWindow.h"
#include "QtDesktop.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/SystemRoot/SystemRoot.h"
#include "QuillmereCore/WidgetSnapshot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

using namespace quillmere;

namespace {


// A field of /proc/<pid>/status in kibibytes; 0 when it cannot be read.
long statusKiB(const QString& pid, const char* field)
{
    // Reads the whole status file and takes the first space-separated token after the field name,
    // so "VmRSS:   123456 kB" gives 123456. A missing file or field gives 0, which adds nothing to
    // a sum.
    QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toLong();
    }
    return 0;
}

// The processes descended from this one (the web engine's zygotes, renderers and helpers).
QStringList descendants()
{
    std::multimap<QString, QString> children; // parent → child
    // Builds a parent-to-child map from every numeric /proc entry. Entries that cannot be opened,
    // such as processes that ended during the scan, are skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name in parentheses can hold spaces or ')', so fields are read only after
        // the last ')'. After ") ", field 0 is the state and field 1 is the parent pid.
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(QString::fromLatin1(fields[1]), pid);
    }
    QStringList found;
    // Walks the tree breadth-first from this process. Each child is both recorded and queued, so
    // grandchildren, such as renderers started by a zygote, are found too.
    QStringList open {QString::number(QCoreApplication::applicationPid())};
    while (!open.isEmpty()) {
        const QString parent = open.takeFirst();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            found << it->second;
            open << it->second;
        }
    }
    return found;
}

void reportMemory(const char* when)
{
    // Heap the allocator kept but nothing uses is not the dashboard's.
    malloc_trim(0);
    // Sums the resident memory of every descendant and collects the --type= value of each one that
    // has one, so the report names the kinds of engine processes.
    const QStringList helpers = descendants();
    long helpersKiB = 0;
    QStringList kinds;
    for (const QString& pid : helpers) {
        helpersKiB += statusKiB(pid, "VmRSS:");
        QFile command(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (command.open(QIODevice::ReadOnly)) {
            // The engine rewrites its helpers' command lines into one text.
            for (const QByteArray& argument : command.readAll().replace('\0', ' ').split(' ')) {
                if (argument.startsWith("--type="))
                    kinds << QString::fromLatin1(argument.mid(7));
            }
        }
    }
    const long selfKiB = statusKiB(QStringLiteral("self"), "VmRSS:");
    // KiB are turned into MiB by integer division, so each figure is rounded down.
    std::cout << when << ": application " << selfKiB / 1024 << " MiB resident, " << helpers.size()
              << " web engine processes (" << kinds.join(QStringLiteral(", ")).toStdString() << ") " << helpersKiB / 1024
              << " MiB, together " << (selfKiB + helpersKiB) / 1024 << " MiB\n";
}

// Runs the event loop for the given time, so windows, pages and engine processes can start or
// finish before the next step.
void settle(int milliseconds)
{
    QEventLoop pause;
    QTimer::singleShot(milliseconds, &pause, &QEventLoop::quit);
    pause.exec();
}

// Evaluates script in the page and waits for its value.
QVariant pageValue(QWebEnginePage& page, const QString& script)
{
    QVariant value;
    bool done = false;
    // Waits in a nested loop for the asynchronous result. done skips the wait if the callback has
    // already run.
    QEventLoop loop;
    page.runJavaScript(script, [&](const QVariant& result) {
        value = result;
        done = true;
        loop.quit();
    });
    // Caps the wait at 10 s. Without a result, the value stays an invalid QVariant, which reads as
    // false.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    return value;
}

// Seconds from showing the window to the pages built and to the shown
// section drawn in the page; negative when it never was.
struct Opening {
    // -1 marks a moment that was not reached.
    double built = -1;
    double drawn = -1;
};

Opening openOnce(QWidget& top, DashboardWindow& window)
{
    Opening opening;
    QElapsedTimer clock;
    clock.start();
    top.show();
    // Polls events in 5 ms slices for up to a minute. built is set the first time the controller
    // has pages; drawn is set once the page has the ready class and the now section has children.
    while (!clock.hasExpired(60000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (opening.built < 0 && window.controller() && window.controller()->pages())
            opening.built = double(clock.nsecsElapsed()) / 1e9;
        DashboardPageHost* host = window.pageHost();
        // No script is sent until a page host, a controller and a ready page all exist.
        if (!host || !window.controller() || !window.controller()->pageReady())
            continue;
        // Each check waits for its own script result, so the drawn time can be late by up to one
        // evaluation round trip.
        if (pageValue(*host->view()->page(),
                      QStringLiteral("document.documentElement.classList.contains('ready')"
                                     " && document.getElementById('sec-now').childElementCount > 0"))
                .toBool()) {
            opening.drawn = double(clock.nsecsElapsed()) / 1e9;
            return opening;
        }
    }
    return opening;
}

std::string seconds(double value)
{
    return QString::number(value, 'f', 3).toStdString() + " s";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    DashboardSchemeHandler::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // At least two openings, so at least one warm opening exists and the medians below always have
    // an element. A non-numeric argument reads as 0 and becomes 2.
    const int openings = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 6;

    QTemporaryDir home;
    // The store file and the widget snapshot both go into this folder inside the temporary home.
    const QString container = home.filePath(QStringLiteral("group.app.quillmere"));
    QDir().mkpath(container);
    {
        // The store handle lives only inside these braces, so only the written file remains for
        // the model built afterwards.
        const auto store = BatteryStore::open(container + QStringLiteral("/Quillmere.sqlite"));
        // Seed 1 and 365 days ending at historyEnd, so every run of the bench gets the same
        // history.
        const bench::HistorySummary history = bench::HistoryGenerator(*store, 1).write(365, bench::historyEnd);
        std::cout << "one year: " << history.sessions << " sessions, " << history.readings << " readings\n";
    }
    WidgetSnapshot snapshot;
    // The saved snapshot holds a battery reading at the end of the history and an empty list of
    // top apps.
    snapshot.current = bench::onBattery(bench::historyEnd, QTimeZone::systemTimeZone());
    snapshot.topApps = std::vector<WidgetSnapshot::TopApp> {};
    WidgetSnapshotFile::save(SharedContainer(container), snapshot);

    auto center = std::make_shared<bench::SilentNotificationCenter>();
    AppModel model(SharedContainer(container),
                   AppModel::Surroundings {center, std::make_shared<QtDesktop>(Bundle(home.path())),
                                           AutostartLoginItem(home.filePath(QStringLiteral("autostart.desktop")),
                                                              QStringLiteral("Quillmere"), QStringLiteral("/opt/Quillmere")),
                                           UserDefaults(home.filePath(QStringLiteral("defaults.conf"))), home.path(),
                                           home.path(), QProcessEnvironment()});
    model.update([](Settings& settings) { settings.welcomed = true; });

    const SystemRoot root = SystemRoot::fromEnvironment();
    DashboardNotices notices;
    QWidget top;
    top.setObjectName(QStringLiteral("dashboard"));
    top.resize(1280, 880);
    // All of the commands' callbacks do nothing here.
    DashboardCommands commands(model, nullptr, notices, {[] {}, [] {}, [] {}, [] {}, [](const QUrl&) {}}, &top);
    // The window builds its controller and page host through these factories. The controller's
    // asset path points at the page files in the build tree's bundle.
    DashboardWindow::Parts parts {
        [&root, &center](AppModel& m) {
            auto surroundings = DashboardController::forApplication(m, root, nullptr, *center);
            // The build tree's bundle holds the page's own files.
            surroundings.assets = QStringLiteral(QUILLMERE_BUNDLE "/Contents/Resources/Dashboard");
            return std::make_unique<DashboardController>(m, std::move(surroundings));
        },
        [&root, &model] { return DashboardPageHost::Surroundings::forApplication(model, root); },
    };
    auto* layout = new QVBoxLayout(&top);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* window = new DashboardWindow(model, notices, commands, std::move(parts), {}, &top);
    layout->addWidget(window);

    // Baseline memory, taken before any dashboard exists.
    reportMemory("before the first opening");
    std::vector<double> warmBuilt, warmDrawn;
    // The first opening is reported on its own; later ones are collected as warm openings. Any
    // opening that is not drawn within a minute ends the bench with 1.
    for (int i = 0; i < openings; ++i) {
        const Opening opening = openOnce(top, *window);
        if (opening.drawn < 0) {
            std::cerr << "the page was not drawn within a minute\n";
            return 1;
        }
        if (i == 0) {
            std::cout << "first opening: pages built " << seconds(opening.built) << ", first section drawn "
                      << seconds(opening.drawn) << "\n";
        } else {
            warmBuilt.push_back(opening.built);
            warmDrawn.push_back(opening.drawn);
        }
        // Waits 1.5 s after drawing before measuring memory with the dashboard open. After
        // closing, it waits 3 s so engine processes can exit before the closed figure.
        settle(1500);
        if (i == 0)
            reportMemory("dashboard open");
        top.close();
        settle(3000);
        if (i == 0)
            reportMemory("dashboard closed");
    }
    // Medians are again the element at size / 2 of each sorted list.
    std::sort(warmBuilt.begin(), warmBuilt.end());
    std::sort(warmDrawn.begin(), warmDrawn.end());
    std::cout << "warm openings (" << warmDrawn.size() << "): pages built median " << seconds(warmBuilt[warmBuilt.size() / 2])
              << ", first section drawn median " << seconds(warmDrawn[warmDrawn.size() / 2]) << ", min "
              << seconds(warmDrawn.front()) << ", max " << seconds(warmDrawn.back()) << "\n";
    reportMemory("after every opening closed");
    return 0;
}
