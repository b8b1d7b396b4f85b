#pragma once

#include "Platform/SystemRoot/SystemRoot.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace quillmere::test {

// A Linux machine's system root in a temporary folder, with the power
// supplies laid out as the kernel does: each supply's folder under
// "sys/devices/", linked from "sys/class/power_supply/".
class LinuxRoot {
public:
    // A file of a power-supply fixture, wherever the test that asks is.
    static QString fixture(const QString& name, const QString& file)
    {
        return sourcePath("Packages/QuillmereKit/Tests/QuillmereHardwareTests/Fixtures/PowerSupply/" + name + "/"
                          + file);
    }

    // Attribute changes over a fixture: "BAT0/cycle_count" to a value, or to
    // none to remove the file.
    using Changes = std::map<QString, std::optional<QByteArray>>;

    // The supplies of a fixture's "supplies.txt": a "[name]" line opens a
    // supply, each "attribute=value" line under it is one attribute file.
    explicit LinuxRoot(const QString& name = {}, const Changes& changes = {})
    {
        if (!name.isEmpty())
            lay(readFile(fixture(name, "supplies.txt")));
        for (const auto& [file, value] : changes) {
            const QString path = m_folder.filePath("sys/class/power_supply/" + file);
            if (value)
                writeFile(path, *value + '\n');
            else
                QFile::remove(path);
        }
    }

    SystemRoot root() const { return SystemRoot(m_folder.path()); }
    QString path(const QString& relative) const { return m_folder.filePath(relative); }

    void lay(const QByteArray& description)
    {
        QString supply;
        for (const QByteArray& line : description.split('\n')) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            if (line.startsWith('[') && line.endsWith(']')) {
                supply = QString::fromUtf8(line.mid(1, line.size() - 2));
                addSupply(supply);
                continue;
            }
            const qsizetype equals = line.indexOf('=');
            ASSERT_GT(equals, 0) << line.toStdString();
            ASSERT_FALSE(supply.isEmpty()) << line.toStdString();
            writeFile(m_folder.filePath("sys/devices/platform/" + supply + "/power_supply/" + supply + "/"
                                              + QString::fromUtf8(line.left(equals))),
                            line.mid(equals + 1) + '\n');
        }
    }

private:
    void addSupply(const QString& name)
    {
        const QDir folder(m_folder.path());
        ASSERT_TRUE(folder.mkpath("sys/devices/platform/" + name + "/power_supply/" + name));
        ASSERT_TRUE(folder.mkpath("sys/class/power_supply"));
        ASSERT_TRUE(QFile::link("../../devices/platform/" + name + "/power_supply/" + name,
                                m_folder.filePath("sys/class/power_supply/" + name)));
    }

    QTemporaryDir m_folder;
};


} // namespace quillmere::test
