// A second program for the tests of two programs opening one database.
//   open-probe <path>   prints "ready", waits for a line on standard input,
//                       then opens the file as every program does (the store's
//                       own open) and prints its user version, or "error: "
//                       and the message with exit status 1
#include "QuillmereStorage/BatteryStore.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace quillmere;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cout << "usage: open-probe <database path>" << std::endl;
        return 2;
    }
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    try {
        const auto store = BatteryStore::open(QString::fromLocal8Bit(argv[1]));
        std::cout << store->database().userVersion() << std::endl;
        return 0;
    } catch (const DatabaseError& error) {
        std::cout << "error: " << error.what() << std::endl;
        return 1;
    }
}
