#include "AgentProgram.h"

#include "Platform/Process/OwnQtSwitches.h"

#include <QCoreApplication>

#include <malloc.h>

int main(int argc, char** argv)
{
    // The agent's threads mostly wait and seldom allocate at the same time:
    // one allocator arena for all of them, since each further arena keeps its
    // own free memory between the steps (about 0.4 MB with a second one).
    mallopt(M_ARENA_MAX, 1);
    // A step's large temporaries (a few hundred kB of history) come from the
    // heap and stay there for the next step, rather than being mapped anew
    // and faulted in page by page every minute; a free top past 2 MB still
    // goes back at once, and the steps' trimmer sees to the rest. Setting
    // these also stops the allocator from moving its own thresholds.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
    // Before the application object and its first thread: the agent's event
    // loops without GLib's, its few regular expressions without a compiler.
    quillmere::OwnQtSwitches::apply();
    QCoreApplication application(argc, argv);
    return quillmere::runAgent(application.arguments());
}
