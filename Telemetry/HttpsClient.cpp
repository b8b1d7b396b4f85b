/*
 * Performs an HTTPS request by running a separate transfer tool as a child process. send checks
 * the address, then encodes the request and the configured authorities as one order with
 * TransferProtocol. run writes that order to the tool's input, reads its output and waits for it
 * to exit, all within one deadline. The tool's exit status then chooses between decoding an answer
 * and throwing a TransferError with a message.
 */
#include "Telemetry/HttpsClient.h"

#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/LaunchError.h"
#include "Telemetry/TransferProtocol.h"

#include <QCoreApplication>

#include <signal.h>

#include <chrono>
#include <system_error>

namespace quillmere {
namespace {

bool isLineSeparator(char32_t c)
{
    // The Unicode next-line, line-separator and paragraph-separator characters.
    return c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString shown(const QUrl& url)
{
    // Drops user info, query and fragment, so messages and logs carry no credentials or query
    // values.
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

[[noreturn]] void fail(const QString& message)
{
    throw TransferError(message.toStdString());
}

// Runs the tool on order within deadline; the tool is collected on every
// path, and ended with whatever it started when it overruns.
struct ToolRun {
    Termination termination;
    QByteArray output;
    // overran means writing, reading or waiting gave up before the tool finished, with output
    // still within the limit; tooLong means the output went past the limit.
    bool overran = false;
    bool tooLong = false;
};

ToolRun run(const QString& tool, const QByteArray& order, QDeadlineTimer deadline, qsizetype largestOutput)
{
    // The tool is a program of ours at a real path, never one of the system
    // root's tools.
    ChildProcess child(SystemRoot(), tool, {}, ChildProcess::Input::written);
    try {
        child.start();
    } catch (const LaunchError& error) {
        fail(error.description());
    }
    ToolRun outcome;
    try {
        // All three steps share one deadline, and && stops at the first step that gives up.
        const bool whole = child.writeInput(order, deadline) && child.readOutput(outcome.output, deadline, largestOutput)
            && child.waitForExit(deadline);
        // Output longer than largestOutput counts as too long and never as overrun, even when a
        // step also gave up.
        outcome.tooLong = outcome.output.size() > largestOutput;
        outcome.overran = !whole && !outcome.tooLong;
    } catch (const std::system_error&) {
        // On a system error, the tool's whole process group is killed and reaped before the error
        // is rethrown, so no child is left behind.
        child.signalGroup(SIGKILL);
        child.reap();
        throw;
    }
    // An overrunning or oversized run is killed along with its group before reap, so reap does not
    // wait on the tool past the deadline.
    if (outcome.overran || outcome.tooLong)
        child.signalGroup(SIGKILL);
    outcome.termination = child.reap();
    return outcome;
}

} // namespace

HttpsClient::HttpsClient(LogCategory category, TransferSetup setup)
    : m_category(category)
    , m_setup(std::move(setup))
{
}

QByteArray HttpsClient::headerValue(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        // Control characters, DEL and the Unicode line separators are dropped, so a value cannot
        // break a header line: "a\r\nb" becomes "ab".
        if (c < 0x20 || c == 0x7F || isLineSeparator(c))
            continue;
        kept.append(QString::fromUcs4(&c, 1));
    }
    return kept.toUtf8();
}

bool HttpsClient::isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

HttpsAnswer HttpsClient::send(const HttpsRequest& request) const
{
    if (!isHttps(request.url)) {
        const QString refusal = QStringLiteral("Refused ") + shown(request.url) + QStringLiteral(": not an HTTPS address");
        qCCritical(Logger::quillmere(m_category), "%s", qUtf8Printable(refusal));
        throw TransferError(refusal.toStdString());
    }
    // The order carries the request together with the setup's authorities.
    const QByteArray order = TransferProtocol::writeOrder({request, m_setup.authorities});
    if (order.size() > TransferProtocol::largestOrder)
        fail(QStringLiteral("The request to ") + shown(request.url) + QStringLiteral(" is too large to send"));

    // With no tool configured, the tool is looked for next to the running executable, under
    // toolName.
    const QString tool = m_setup.tool.isEmpty()
        ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + toolName
        : m_setup.tool;
    ToolRun ran;
    try {
        // The deadline covers the whole run, and largestOutcome gives the output limit for an
        // answer of at most request.largestAnswer bytes.
        ran = run(tool, order, QDeadlineTimer(std::chrono::seconds(m_setup.deadlineSeconds)),
                  TransferProtocol::largestOutcome(request.largestAnswer));
    } catch (const std::system_error& error) {
        fail(QStringLiteral("The transfer tool could not be run: ") + QString::fromUtf8(error.what()));
    }
    if (ran.overran)
        fail(QStringLiteral("The transfer of ") + shown(request.url) + QStringLiteral(" took longer than ")
             + QString::number(m_setup.deadlineSeconds) + QStringLiteral(" seconds"));
    if (ran.tooLong)
        fail(QStringLiteral("The answer of ") + shown(request.url) + QStringLiteral(" is larger than ")
             + QString::number(request.largestAnswer) + QStringLiteral(" bytes"));
    // For a tool ended by a signal, status holds the signal number.
    if (ran.termination.reason == Termination::Reason::uncaughtSignal)
        fail(QStringLiteral("The transfer tool ended by signal ") + QString::number(ran.termination.status));
    // Every exit status other than answered throws; fail never returns, so no case reaches the end
    // of the function.
    switch (ran.termination.status) {
    case TransferProtocol::answered:
        return TransferProtocol::readAnswer(ran.output, request.largestAnswer);
    case TransferProtocol::failed:
    case TransferProtocol::refused:
        fail(TransferProtocol::readFailure(ran.output));
    default:
        fail(QStringLiteral("The transfer tool failed with exit status ") + QString::number(ran.termination.status));
    }
}

} // namespace quillmere
