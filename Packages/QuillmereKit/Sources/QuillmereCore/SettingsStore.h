#pragma once

#include "QuillmereCore/Settings.h"

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace quillmere {

class NotificationCenter;
class SharedContainer;

// Reads and writes the container's "settings.json". Only the application
// saves; the agent builds a store and loads afresh whenever it needs a setting.
class SettingsStore {
public:
    using Defaults = std::function<Settings()>;
    using DidSave = std::function<void()>;

    // The largest settings file that is read; real ones hold a few kilobytes.
    static constexpr qint64 largestFile = 1024 * 1024;

    // The store every program uses: the defaults are in the language the locale
    // environment prefers, and every save posts settingsChanged through center,
    // which must outlive the store.
    SettingsStore(const SharedContainer& container, NotificationCenter& center,
                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    // environment decides the language of a file that names none.
    SettingsStore(const SharedContainer& container, QProcessEnvironment environment, Defaults defaults,
                  DidSave didSave);

    const QString& file() const { return m_file; }

    // The stored settings; the defaults when there is no file (silently) or it
    // is no regular file, is larger than largestFile, cannot be read or decoded
    // (with an error in the log). Never repairs the file.
    Settings load() const;

    // Replaces the file whole, then runs didSave. Throws FileWriteError (and
    // then neither writes nor signals); the previous file stays whole.
    void save(const Settings& settings) const;

private:
    QString m_file;
    QProcessEnvironment m_environment;
    Defaults m_defaults;
    DidSave m_didSave;
};

} // namespace quillmere
