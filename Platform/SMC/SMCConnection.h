#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

// An open user-client connection to the System Management Controller's
// driver ("AppleSMC"). The driver answers one structure method (selector 2):
// an 80-byte parameter block in, an 80-byte block out, in native byte order,
// laid out as the readers of SMC keys lay it out (key code at offset 0, key
// info at 28 to 39, result byte at 40, command at 42, value bytes from 48).
// Commands: 9 reads a key's info (its data size and type), 5 reads its value.
// A key the controller does not know is answered with the result byte 132.
// Closing happens when the object ends.
class SMCConnection {
public:
    // Status of a call the driver refuses (a wrong selector or block size).
    static constexpr int badArgument = static_cast<int>(0xE00002C2);
    // The result byte for an unknown key.
    static constexpr std::uint8_t keyNotFound = 132;

    virtual ~SMCConnection() = default;

    // As calling the connection's structure method: 0 when the driver
    // answered (the answer in output, its size in outputSize), an error status
    // otherwise.
    virtual int callStructMethod(std::uint32_t selector, const void* input, std::size_t inputSize, void* output,
                                 std::size_t* outputSize) = 0;
};

// One key's value as the controller keeps it: its four-character data type
// code and its raw bytes, first byte first.
struct SMCKey {
    std::uint32_t type = 0;
    QByteArray bytes;
};

// The SMC driver of the machine being read. Its keys are the property list
// "smc/keys.plist" under the system root: a dictionary from each
// four-character key ("FNum", "F0Ac" …) to a dictionary holding the key's
// four-character data type under "type" ("ui8 ", "flt " …) and its raw value
// bytes, first byte first, under "bytes" (data). Read once, when the
// connection opens.
namespace SMCDriver {

// The code of a key or data type: the first four bytes of its UTF-8 text as one
// number, the first byte most significant ("FNum" is 0x464E756D); none for a
// text shorter than four bytes.
std::optional<std::uint32_t> fourCharacterCode(const QString& text);

// Opens a connection (type 0) to the driver; null when the machine has no
// "AppleSMC" service (no key file) or the key file cannot be read.
std::unique_ptr<SMCConnection> open(const SystemRoot& root);

// A connection whose controller answers each request from keys: given a key's
// code, the key's value as it is now, or none for a key it does not have.
std::unique_ptr<SMCConnection> answering(std::function<std::optional<SMCKey>(std::uint32_t code)> keys);

} // namespace SMCDriver
} // namespace quillmere
