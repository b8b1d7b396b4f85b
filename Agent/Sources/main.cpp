#include "AgentProgram.h"

#include <QCoreApplication>

#include <malloc.h>

int main(int argc, char** argv)
{
    // The agent's threads mostly wait; an allocator arena for each of them
    // would keep memory the agent no longer uses.
    mallopt(M_ARENA_MAX, 2);
    QCoreApplication application(argc, argv);
    return quillmere::runAgent(application.arguments());
}
