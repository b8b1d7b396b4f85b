#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <iostream>

namespace quillmere::bench {

// The main of a benchmark over histories of several sizes: measures each
// number of days given on the command line, one and three years by default.
inline int measureSizes(int argc, char** argv, const char* name, const std::function<void(int)>& measure)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        arguments = {QStringLiteral("365"), QStringLiteral("1095")};
    for (const QString& argument : arguments) {
        const int days = argument.toInt();
        if (days <= 0) {
            std::cerr << "usage: " << name << " [days ...]\n";
            return 2;
        }
        measure(days);
    }
    return 0;
}

} // namespace quillmere::bench
