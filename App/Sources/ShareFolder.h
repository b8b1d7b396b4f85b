#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace quillmere {

// The folder "Quillmere share" a shared picture waits in for the app the user
// hands it to. It lives in the user's own runtime folder (else cache folder),
// mode 0700, never in the shared temporary folder where another user could
// plant a link under its name.
class ShareFolder {
public:
    // The folder could not be made ready or the picture written; what() says why.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static constexpr const char* name = "Quillmere share";

    explicit ShareFolder(QString path);
    // "$XDG_RUNTIME_DIR/Quillmere share" when that folder is set and absolute,
    // else the user's cache folder's.
    static ShareFolder forCurrentUser();

    const QString& path() const { return m_path; }

    // Makes the folder (0700) when missing, refuses a link, anything but a
    // folder or a folder of another user, empties it of our own files (links
    // are removed, never followed; other users' files stay) and writes the
    // bytes under fileName (one plain file name). Returns the file's path;
    // throws Error.
    QString put(const QByteArray& bytes, const QString& fileName) const;

private:
    void prepare() const;

    QString m_path;
};

} // namespace quillmere
