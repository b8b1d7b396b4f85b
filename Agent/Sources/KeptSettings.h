#pragma once

#include "Platform/SystemRoot/FileStamp.h"

#include "QuillmereCore/Settings.h"
#include "QuillmereCore/SettingsStore.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace quillmere {

// The settings as the store's file holds them, kept from one load to the
// next: only the application writes the file, seldom, while the agent loads
// it at every step. A load looks at the file's stamp and reads and decodes it
// again only when the file changed, appeared or went since the last load (an
// unreadable file's error is then logged once per change, not every step).
// Not shared between threads.
class KeptSettings {
public:
    // settle: how long a file must have stood unchanged before its stamp is
    // trusted; far longer than the file system's clock tick.
    explicit KeptSettings(SettingsStore store, std::chrono::nanoseconds settle = std::chrono::seconds(2));

    // What SettingsStore::load gives for the file as it stands now.
    Settings load();

private:
    struct Loaded {
        std::optional<FileStamp> stamp; // none: there was no file
        bool settled = false; // the file has not changed for a while: its stamp tells the next change
        Settings settings;
    };

    // Whether a file of this stamp stood unchanged long enough.
    bool isSettled(const std::optional<FileStamp>& stamp) const;

    SettingsStore m_store;
    QByteArray m_encodedPath;
    std::chrono::nanoseconds m_settle;
    std::optional<Loaded> m_loaded;
};

} // namespace quillmere
