/*
 * Helpers for tests: reading, gzip-unpacking and writing files, and running the Qt event loop for
 * a time or until a condition holds. A file helper that fails calls ADD_FAILURE, which marks the
 * current test failed but lets it go on, and then returns what it has, often empty bytes.
 */
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <zlib.h>

namespace quillmere::test {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

QByteArray readGzipFile(const QString& path)
{
    QByteArray packed = readFile(path);
    z_stream stream {};
    // 16 + the largest window: a gzip header and trailer around the deflate stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        ADD_FAILURE() << "cannot unpack " << path.toStdString();
        return {};
    }
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    QByteArray unpacked;
    int status = Z_OK;
    // inflate returns Z_OK while it makes progress, and the loop stops on Z_STREAM_END or any
    // error. Each round fills at most 64 KiB, so 150 KiB of output takes three rounds of 64, 64
    // and 22 KiB. An empty or unreadable input stops at once and is reported below.
    while (status == Z_OK) {
        char chunk[64 * 1024];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        // Appends only what this round produced: the chunk size less the room inflate left unused.
        unpacked.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    // Whatever was unpacked before an error is still returned, along with the failure.
    if (status != Z_STREAM_END)
        ADD_FAILURE() << "cannot unpack " << path.toStdString();
    return unpacked;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates every missing parent folder first, so the path may lie in a fresh folder tree.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

void writeScript(const QString& path, const QByteArray& script)
{
    writeFile(path, script);
    // Owner read, write and execute, plus read and execute for group and others (0755).
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so a condition that already holds returns true
    // even with a zero timeout.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Handles events for at most 20 ms, then sleeps 5 ms so that polling does not spin the
        // processor.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void processEventsFor(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace quillmere::test
