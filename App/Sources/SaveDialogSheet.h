#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillmere {

// A save dialog as a window-modal sheet of window, proposing name, for files
// of one MIME type with its suffix; chosen gets the file, or none when the
// user cancelled. Returns at once.
void openSaveDialogSheet(QWidget* window, const QString& name, const QString& mimeType, const QString& suffix,
                         std::function<void(std::optional<QString>)> chosen);

} // namespace quillmere
