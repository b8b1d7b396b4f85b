#include "AgentProgram.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return quillmere::runAgent(application.arguments());
}
