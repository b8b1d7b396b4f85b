#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace quillmere {

// A file of the shared container could not be written; what() says which and why.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writing the container's files: each is replaced whole, so a reader in
// another program sees the old file or the new one, never a part.
namespace AtomicFile {

// Creates folder and its missing parents, each new one readable only by us
// (mode 0700). Throws FileWriteError when it cannot.
void makeFolder(const QString& folder);

// Makes the file's folder, then replaces the file with bytes in one step.
// Throws FileWriteError when it cannot.
void write(const QString& path, const QByteArray& bytes);

} // namespace AtomicFile
} // namespace quillmere
