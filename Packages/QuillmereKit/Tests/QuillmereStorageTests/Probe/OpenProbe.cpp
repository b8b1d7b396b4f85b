// A second program for the tests of two programs opening one database.
//   open-probe   prints "ready", then for each line on standard input (a
//                database path) opens that file as every program does (the
//                store's own open) and prints its user version, or "error: "
//                and the message; ends at the end of its input
#include "QuillmereStorage/BatteryStore.h"

#include <iostream>
#include <string>

using namespace quillmere;

int main()
{
    std::cout << "ready" << std::endl;
    for (std::string path; std::getline(std::cin, path);) {
        try {
            const auto store = BatteryStore::open(QString::fromStdString(path));
            std::cout << store->database().userVersion() << std::endl;
        } catch (const DatabaseError& error) {
            std::cout << "error: " << error.what() << std::endl;
        }
    }
    return 0;
}
