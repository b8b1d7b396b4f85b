// QuillmereTransfer: makes one HTTPS request for the program that started it,
// so that the long-running programs never load the network and TLS libraries.
// It reads one order (TransferProtocol) from standard input, makes the
// request and writes one outcome to standard output; its exit status says
// which kind of outcome that is.

#include "Telemetry/TransferProtocol.h"
#include "Telemetry/Transfer/HttpsTransfer.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

using namespace quillmere;

namespace {

// The whole of standard input, or one byte more than the largest order.
QByteArray readInput()
{
    QByteArray input;
    char chunk[65536];
    while (input.size() <= TransferProtocol::largestOrder) {
        const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw TransferError("The order could not be read");
        }
        input.append(chunk, count);
    }
    return input;
}

bool writeOutput(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t count = write(STDOUT_FILENO, bytes.data(), static_cast<size_t>(bytes.size()));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes = bytes.sliced(count);
    }
    return true;
}

int finish(const QByteArray& outcome, int exit)
{
    return writeOutput(outcome) ? exit : TransferProtocol::refused;
}

int run(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TransferProtocol::Order order;
    try {
        order = TransferProtocol::readOrder(readInput());
    } catch (const TransferError& error) {
        return finish(TransferProtocol::writeFailure(QString::fromUtf8(error.what())), TransferProtocol::refused);
    }
    try {
        const HttpsTransfer transfer(order.authorities.isEmpty() ? QSslConfiguration::defaultConfiguration()
                                                                 : HttpsTransfer::trusting(order.authorities));
        return finish(TransferProtocol::writeAnswer(transfer.perform(order.request)), TransferProtocol::answered);
    } catch (const TransferError& error) {
        return finish(TransferProtocol::writeFailure(QString::fromUtf8(error.what())), TransferProtocol::failed);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int status = run(argc, argv);
    // The outcome is written, unbuffered, and nothing else is left to do.
    // Leaving without the exit-time clean-up matters: the TLS library's
    // clean-up frees the per-thread state of Qt's network thread, which may
    // still be ending and freeing that same state itself. That double free
    // could crash the tool after it answered, and the answer would be lost.
    std::_Exit(status);
}
