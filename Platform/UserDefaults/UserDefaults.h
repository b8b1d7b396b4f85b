#pragma once

#include <QString>

#include <optional>

namespace quillmere {

// The application's own stored preferences, apart from the shared settings:
// an INI file of keys and values, "$XDG_CONFIG_HOME/<bundle identifier>.conf".
class UserDefaults {
public:
    explicit UserDefaults(QString file);
    static UserDefaults forBundleIdentifier(const QString& bundleIdentifier);

    const QString& file() const { return m_file; }

    // False when the key is absent or holds no Boolean.
    bool boolean(const QString& key) const;
    // Written at once. Returns whether the file now holds it.
    bool setBoolean(const QString& key, bool value) const;
    // None when the key is absent or holds no number.
    std::optional<double> number(const QString& key) const;
    // Written at once. Returns whether the file now holds it.
    bool setNumber(const QString& key, double value) const;

private:
    QString m_file;
};

} // namespace quillmere
