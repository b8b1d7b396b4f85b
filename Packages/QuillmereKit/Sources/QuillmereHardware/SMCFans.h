#pragma once

#include "QuillmereHardware/SystemStats.h"

#include "Platform/SMC/SMCConnection.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

// The block exchanged with the SMC's user client, in and out, in native byte
// order. Every field a request does not set is 0.
struct SMCParam {
    enum Command : std::uint8_t { readKey = 5, readKeyInfo = 9 };

    std::uint32_t key = 0;            // four-character key code
    std::uint8_t version[6] = {};
    std::uint8_t alignment[2] = {};
    std::uint8_t powerLimit[16] = {};
    std::uint32_t dataSize = 0;       // key info: the value's length in bytes
    std::uint32_t dataType = 0;       // key info: four-character type code
    std::uint8_t attributes[4] = {};  // key info: one byte and three of alignment
    std::uint8_t result = 0;          // in an answer, 0 means success
    std::uint8_t status = 0;
    std::uint8_t command = 0;
    std::uint8_t alignment2 = 0;
    std::uint32_t data = 0;
    std::uint8_t bytes[32] = {};      // the value, first byte first
};
static_assert(sizeof(SMCParam) == 80);
static_assert(offsetof(SMCParam, dataSize) == 28 && offsetof(SMCParam, dataType) == 32);
static_assert(offsetof(SMCParam, result) == 40 && offsetof(SMCParam, command) == 42);
static_assert(offsetof(SMCParam, data) == 44 && offsetof(SMCParam, bytes) == 48);

// The speeds of the machine's fans, read from the System Management Controller.
// Only reads. The connection opens with the object and closes when it ends.
// Belongs to one owner, which reads from one thread at a time.
class SMCFans {
public:
    // Opens a connection to the SMC of the machine under root (on a Linux
    // machine, one that answers from its hardware-monitoring fans); stays
    // closed when there is no SMC or it refuses the connection.
    explicit SMCFans(const SystemRoot& root);
    // Reads over connection; closed when it is null.
    explicit SMCFans(std::unique_ptr<SMCConnection> connection);

    SMCFans(const SMCFans&) = delete;
    SMCFans& operator=(const SMCFans&) = delete;

    bool isOpen() const { return m_connection != nullptr; }

    // Each fan whose actual speed can be read, in index order, with its
    // minimum and maximum (0 when unreadable), all rounded to whole numbers;
    // empty when closed or the fan count is unreadable, 0, or 10 or more.
    std::vector<SystemStats::Fan> read();

private:
    std::optional<double> value(const QString& key);
    std::optional<SMCParam> call(const SMCParam& request);

    std::unique_ptr<SMCConnection> m_connection;
};

} // namespace quillmere
