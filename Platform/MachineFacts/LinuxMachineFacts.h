#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QString>

#include <optional>

namespace quillmere {

// What a Linux machine tells of itself where a Mac has kernel names and its
// device tree: its maker's product name and version from the firmware's tables
// ("sys/class/dmi/id" under the system root) and its processor's name from
// "proc/cpuinfo". Firmware often leaves a field at a filler ("To Be Filled By
// O.E.M.", "System Product Name" …), which is no name and reads as none, as
// does a machine without these tables (a virtual machine may have none). Holds
// only its system root; any thread may use it.
class LinuxMachineFacts {
public:
    explicit LinuxMachineFacts(SystemRoot root);

    // The product name, which identifies the model ("XPS 13 9310", "20XW0055US").
    std::optional<QString> model() const;
    // The name to show: the product name, except for a maker that keeps its
    // model's name in the product version and a type number in the product
    // name ("ThinkPad X1 Carbon Gen 9").
    std::optional<QString> name() const;
    // The first processor's model name ("AMD Ryzen 7 5800U with Radeon Graphics").
    std::optional<QString> processor() const;

private:
    std::optional<QString> firmwareField(const char* field) const;

    SystemRoot m_root;
};

} // namespace quillmere
