// Measures the dashboard page in the web engine with the one-year document:
// from the "battery-data" event (the data script as the application runs it)
// to the shown section drawn and laid out, for every section, and one live
// push into the now section. Times are taken inside the page.
//
//   dashboard-page-bench [runs]     (20)

#include "DashboardPageServer.h"
#include "DashboardSchemeHandler.h"

#include <QApplication>
#include <QWebEngineView>

#include <algorithm>
#include <iostream>
#include <vector>

using namespace quillmere;
using namespace quillmere::pagetest;

namespace {

// Sorts its own copy of the times and reports the element at size / 2 as the median, so with an
// even count it takes the upper of the two middle values (20 runs gives index 10). runs is at
// least 1, so the vector is never empty.
std::string figures(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto ms = [](double value) { return QString::number(value, 'f', 2).toStdString() + " ms"; };
    return "median " + ms(times[times.size() / 2]) + ", min " + ms(times.front()) + ", max " + ms(times.back());
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller already chose one, so the bench runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareEngine();
    DashboardSchemeHandler::registerScheme();
    // Qt WebEngine needs shared OpenGL contexts set before the QApplication object exists, which
    // is why this comes before it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // A non-numeric argument reads as 0 and is raised to 1, so at least one run is always timed.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;

    QWebEngineProfile profile;
    PageServer server;
    server.serveFixture(QStringLiteral("year"));
    // Pages in this profile ask the server for every quillmere: address, so the dashboard loads
    // the "year" fixture it was given.
    profile.installUrlSchemeHandler("quillmere", &server);
    RecordingPage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.resize(980, 760);
    view.show();
    // If loading fails, the bench exits with 1 before any timing starts.
    if (!loadDashboard(page)) {
        std::cerr << "the page did not load\n";
        return 1;
    }
    const QByteArray data = readAll(fixtureFolder() + QStringLiteral("/year.json"));
    // The event script text is pasted into each timed function below, so every run replays the
    // same "battery-data" event.
    const QString dataScript = QString::fromUtf8(eventScript("battery-data", data));
    std::cout << "one-year document: " << data.size() / 1024 << " KiB\n";

    const QStringList sections = {QStringLiteral("now"),     QStringLiteral("today"),      QStringLiteral("sleep"),
                                  QStringLiteral("history"), QStringLiteral("health"),     QStringLiteral("background"),
                                  QStringLiteral("performance")};
    for (const QString& section : sections) {
        // Selects the tab outside the timing, so each run measures only how the data is drawn into
        // that section.
        evaluate(page, QStringLiteral("appSelectTab('%1')").arg(section));
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            // Reading document.body.offsetHeight forces style and layout right away, so the span
            // covers layout as well as script. Both clock readings happen inside the page, so the
            // round trip from C++ is left out.
            times.push_back(evaluate(page, QStringLiteral("(function () { const start = performance.now();\n")
                                               + dataScript
                                               + QStringLiteral("document.body.offsetHeight;"
                                                                " return performance.now() - start; })()"))
                                .toDouble());
        }
        std::cout << "battery-data to " << section.toStdString() << " drawn: " << figures(times) << "\n";
    }

    evaluate(page, QStringLiteral("appSelectTab('now')"));
    std::vector<double> live;
    // Makes ten times as many live pushes. Each push moves ts on by one second and cycles the
    // charge through 40 to 89, so no two adjacent pushes carry the same values.
    for (int run = 0; run < runs * 10; ++run) {
        live.push_back(evaluate(page, QStringLiteral(
            "(function () { const start = performance.now();"
            " appLive({ts: %1, charge: %2, plugged: false, charging: false, full: false, system_mw: 14200,"
            " battery_mw: -14800, amperage_ma: -1240, voltage_mv: 11900, apps: {ts: %1, temps: {chip: 51.5,"
            " battery: 31}, cores: 8, apps: [{app: 'Safari', cpu: 31.5, power: 12.1, gpu: 2},"
            " {app: 'Mail', cpu: 3.1, power: 1.2, gpu: 0}, {app: 'Xcode', cpu: 80.2, power: 40.3, gpu: 0}]}});"
            " document.body.offsetHeight; return performance.now() - start; })()")
                                          .arg(1797339960 + run)
                                          .arg(40 + run % 50))
                           .toDouble());
    }
    std::cout << "one appLive push on now: " << figures(live) << "\n";
    // Console problems that RecordingPage collected are printed after the figures, so a failing
    // script still leaves its timings visible.
    if (!page.problems.isEmpty())
        std::cerr << "console: " << page.problems.join(QLatin1Char('\n')).toStdString() << "\n";
    // Detaches the page from the view before the locals are destroyed. They go in reverse order,
    // so the view goes before the page it shows.
    view.setPage(nullptr);
    return 0;
}
