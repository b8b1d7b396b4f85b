// A second program for the signal tests.
//   signal-probe post <word>      posts the signal and exits
//   signal-probe observe <word>   prints "ready", then "observed" for every
//                                 delivery; "cancel" on standard input ends the
//                                 observation ("cancelled"); end of input exits
#include "QuillmereCore/Signal.h"

#include "Platform/Notify/DBusNotificationCenter.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace quillmere;

namespace {

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const auto signal = arguments.size() == 3 ? signalFromWord(arguments.at(2)) : std::nullopt;
    if (!signal) {
        say("usage: signal-probe post|observe <signal word>");
        return 2;
    }
    DBusNotificationCenter center;
    if (arguments.at(1) == QLatin1String("post")) {
        post(*signal, center);
        return 0;
    }
    std::unique_ptr<SignalObservation> observation =
        observe(*signal, center, DispatchQueue::onThreadOf(&application), [] { say("observed"); });
    say(observation->token() ? "ready" : "refused");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            application.quit();
            return;
        }
        if (QByteArray(buffer, count).contains("cancel")) {
            observation.reset();
            say("cancelled");
        }
    });
    return application.exec();
}
