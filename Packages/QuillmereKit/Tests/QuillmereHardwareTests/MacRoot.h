#pragma once

#include "TestSupport/TestSupport.h"

namespace quillmere::test {

// Makes the folder a Mac's system root (see SystemRoot::isMac) by giving it a
// system-version list; the readers read it as a Mac, not as a Linux machine.
inline void makeMacRoot(const QString& folder)
{
    writeFile(folder + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
              "\t<key>ProductName</key>\n\t<string>macOS</string>\n"
              "\t<key>ProductVersion</key>\n\t<string>15.2</string>\n</dict>\n</plist>\n");
}

} // namespace quillmere::test
