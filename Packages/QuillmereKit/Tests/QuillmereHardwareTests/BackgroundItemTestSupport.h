#pragma once

#include "QuillmereHardware/BackgroundItem.h"
#include "QuillmereHardware/Command.h"

#include "Platform/PropertyList/PropertyList.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>
#include <QVariantMap>

#include <initializer_list>
#include <ostream>
#include <utility>

namespace quillmere {

// Readable test failures: the whole item as its JSON.
inline void PrintTo(const BackgroundItem& item, std::ostream* out)
{
    const nlohmann::ordered_json json = item;
    *out << json.dump();
}

namespace test {

// A system root and a home folder apart from it, for the background-item
// readers: the home folder's files are read where they are, the system's
// files and tools under the root.
class BackgroundItemFakeMac {
public:
    static constexpr std::uint32_t uid = 501;

    SystemRoot root() const { return SystemRoot(m_root.path()); }
    Command command() const { return Command(root()); }
    QString home() const { return m_home.path(); }
    // Where a system path lies on disk.
    QString rooted(const QString& path) const { return m_root.path() + path; }

    // A tool at its system path, as a shell script.
    void addTool(const QString& path, const QByteArray& body) const
    {
        writeScript(rooted(path), "#!/bin/sh\n" + body + "\n");
    }

    // A property list at a path on disk.
    static void writePlist(const QString& diskPath, const QVariantMap& values)
    {
        writeFile(diskPath, PropertyList::serialize(values, PropertyList::Format::Xml));
    }

    static QVariantMap dictionary(std::initializer_list<std::pair<const char*, QVariant>> pairs)
    {
        QVariantMap made;
        for (const auto& [key, value] : pairs)
            made.insert(QString::fromUtf8(key), value);
        return made;
    }

private:
    QTemporaryDir m_root;
    QTemporaryDir m_home;
};

} // namespace test
} // namespace quillmere
