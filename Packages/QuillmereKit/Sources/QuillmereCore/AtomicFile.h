#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// How soon a written file must be on the disk.
enum class Durability {
    // Before the write returns: from then on the file survives a power cut.
    synced,
    // When the system next writes back: for files rewritten every few seconds
    // or minutes from what is kept elsewhere, where waiting for the disk each
    // time would cost battery for nothing. Readers still see the old file or
    // the new one, never a part.
    deferred,
};

// Makes the file's folder, then replaces the file with bytes in one step.
// Throws FileWriteError when it cannot.
void write(const QString& path, const QByteArray& bytes, Durability durability = Durability::synced);

// Removes what a write cut short by the end of its process left behind: the
// temporary "<target>.XXXXXX" files under folder and its subfolders whose
// target name is one of targets (a whole name, or "*" and how names end:
// "*.json") and that were last changed before `before` (seconds since 1970),
// so that a write in flight in another program is left alone. Returns the
// paths removed; a file that cannot be removed is skipped.
QStringList removeLeftovers(const QString& folder, const QStringList& targets, double before);

} // namespace AtomicFile
} // namespace quillmere
