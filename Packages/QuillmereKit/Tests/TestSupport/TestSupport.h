#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <ostream>

namespace quillmere::test {

#ifdef QUILLMERE_TEST_FIXTURES
// A fixture file that sits beside a module's tests, in its "Fixtures" folder.
// Inline, because each test program names its own folder.
inline QString fixturePath(const QString& relative)
{
    return QStringLiteral(QUILLMERE_TEST_FIXTURES "/") + relative;
}

// A file of the source tree (such as the simulated Mac).
inline QString sourcePath(const QString& relative)
{
    return QStringLiteral(QUILLMERE_SOURCE_DIR "/") + relative;
}
#endif

QByteArray readFile(const QString& path);
// The unpacked contents of a gzip file (large hostile inputs are kept packed).
QByteArray readGzipFile(const QString& path);
// Writes bytes to path, creating its folders; fails the current test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);
// Writes an executable script (for fake system tools).
void writeScript(const QString& path, const QByteArray& script);

// Runs the event loop until condition holds or the time is up; returns whether it held.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs the event loop for the given time, to give late events a chance to arrive.
void processEventsFor(std::chrono::milliseconds duration);

} // namespace quillmere::test

// Failing comparisons of texts show the text, not its bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
