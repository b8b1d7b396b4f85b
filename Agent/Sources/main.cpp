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
    // Before the application object and its first thread: the agent's event
    // loops without GLib's, its few regular expressions without a compiler.
    quillmere::OwnQtSwitches::apply();
    QCoreApplication application(argc, argv);
    return quillmere::runAgent(application.arguments());
}
