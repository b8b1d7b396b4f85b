#pragma once

#include "Platform/Process/LaunchError.h"
#include "Platform/Workspace/Workspace.h"

#include <QStringList>

#include <cerrno>
#include <utility>
#include <vector>

namespace quillmere::test {

// A session whose running applications the test sets; starts nothing, but
// keeps every start asked of it.
class FakeWorkspace final : public Workspace {
public:
    struct Launch {
        QString bundle;
        QStringList arguments;
        friend bool operator==(const Launch&, const Launch&) = default;
    };

    bool isRunning(const QString& bundleIdentifier) override
    {
        asked.append(bundleIdentifier);
        return running.contains(bundleIdentifier);
    }
    void openApplication(const QString& bundlePath, const QStringList& arguments) override
    {
        launches.push_back({bundlePath, arguments});
        if (failLaunches != 0)
            throw LaunchError(bundlePath + QStringLiteral("/Contents/MacOS/Quillmere"), failLaunches);
    }

    QStringList running;
    int failLaunches = 0; // the errno value every start fails with; 0: none fails
    QStringList asked;
    std::vector<Launch> launches;
};

} // namespace quillmere::test
