#pragma once

#include <QByteArray>

#include <vector>

namespace quillmere {

// Switches of Qt that a long-running program sets in its own environment, for
// itself alone: the event loop without GLib (each thread picks its loop when
// it starts, so the switch stays set for the program's life) and regular
// expressions interpreted rather than compiled to machine code (a program that
// matches a few names at its start saves the compiler's memory). The programs
// it starts never inherit them: they are the user's programs and tools, which
// pick their own.
class OwnQtSwitches {
public:
    // Sets the switches; before the program makes its application object.
    static void apply();

    // This program's environment without the switches: what a started
    // program gets, ready for posix_spawn.
    class ChildEnvironment {
    public:
        ChildEnvironment();
        ChildEnvironment(const ChildEnvironment&) = delete;
        ChildEnvironment& operator=(const ChildEnvironment&) = delete;
        // The "NAME=value" entries, ended by a null pointer.
        char** data() { return m_pointers.data(); }

    private:
        std::vector<QByteArray> m_entries;
        std::vector<char*> m_pointers;
    };
};

} // namespace quillmere
