#pragma once

#include <QDBusConnection>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillmere {

// Shows file selected in the desktop's file manager over its D-Bus interface
// ("org.freedesktop.FileManager1" ShowItems on bus); when no file manager
// answers, calls openFolder with the file's folder. Returns at once; done,
// when given, learns on the main thread whether the file manager showed it.
void revealInFileManager(const QString& file, const QDBusConnection& bus,
                         std::function<bool(const QString& folder)> openFolder,
                         std::function<void(bool shown)> done = {});

// A save dialog as a window-modal sheet of window, proposing name, for files
// of mimeType; chosen gets the path, or none when the user cancels.
void openSaveSheet(QWidget* window, const QString& name, const QString& mimeType,
                   std::function<void(std::optional<QString>)> chosen);

} // namespace quillmere
