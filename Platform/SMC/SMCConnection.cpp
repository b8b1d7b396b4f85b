/*
 * Plays the SMC driver's structure method from a table of keys, so key readers can run against a
 * dumped key file or any callback. open reads the key dictionary once, turns names and types into
 * four-character codes, and hands a lookup over that table to answering, which wraps it in a
 * KeyConnection. Each call copies the 80-byte request, fills in either the key's info or its
 * value, and writes the block back.
 */
#include "Platform/SMC/SMCConnection.h"


#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <cstring>

namespace quillmere {
namespace {

constexpr std::uint32_t structMethodSelector = 2;
constexpr std::size_t blockSize = 80;
constexpr std::size_t keyOffset = 0;
constexpr std::size_t dataSizeOffset = 28;
constexpr std::size_t dataTypeOffset = 32;
constexpr std::size_t resultOffset = 40;
constexpr std::size_t commandOffset = 42;
constexpr std::size_t bytesOffset = 48;
constexpr std::size_t valueCapacity = 32;
constexpr std::uint8_t readKeyInfo = 9;
constexpr std::uint8_t readKey = 5;

std::uint32_t loadWord(const unsigned char* block, std::size_t offset)
{
    std::uint32_t word = 0;
    std::memcpy(&word, block + offset, sizeof word);
    return word;
}

void storeWord(unsigned char* block, std::size_t offset, std::uint32_t word)
{
    std::memcpy(block + offset, &word, sizeof word);
}

class KeyConnection final : public SMCConnection {
public:
    explicit KeyConnection(std::function<std::optional<SMCKey>(std::uint32_t)> keys)
        : m_keys(std::move(keys))
    {
    }

    int callStructMethod(std::uint32_t selector, const void* input, std::size_t inputSize, void* output,
                         std::size_t* outputSize) override
    {
        // A malformed request returns badArgument before output is touched; an output buffer
        // larger than 80 bytes is accepted, but only its first 80 bytes are written.
        if (selector != structMethodSelector || input == nullptr || inputSize != blockSize || output == nullptr
            || outputSize == nullptr || *outputSize < blockSize)
            return badArgument;
        unsigned char answer[blockSize];
        std::memcpy(answer, input, blockSize);
        const auto key = m_keys(loadWord(answer, keyOffset));
        // The result byte is cleared for a known key; an unknown key gets keyNotFound, yet the
        // call still returns 0, since the driver reports that inside the block.
        answer[resultOffset] = 0;
        if (!key) {
            answer[resultOffset] = keyNotFound;
        } else if (answer[commandOffset] == readKeyInfo) {
            // The data size is the full byte count, even when it exceeds the 32 bytes a value read
            // can return.
            storeWord(answer, dataSizeOffset, static_cast<std::uint32_t>(key->bytes.size()));
            storeWord(answer, dataTypeOffset, key->type);
        } else if (answer[commandOffset] == readKey) {
            // The value area is zeroed first, so a 2-byte key reads back as its two bytes followed
            // by 30 zero bytes; a longer value is cut to 32 bytes.
            std::memset(answer + bytesOffset, 0, valueCapacity);
            const std::size_t length = std::min<std::size_t>(key->bytes.size(), valueCapacity);
            std::memcpy(answer + bytesOffset, key->bytes.constData(), length);
        } else {
            // Commands other than 9 and 5 are refused, even for a known key.
            return badArgument;
        }
        std::memcpy(output, answer, blockSize);
        *outputSize = blockSize;
        return 0;
    }

private:
    std::function<std::optional<SMCKey>(std::uint32_t)> m_keys;
};

} // namespace

std::optional<std::uint32_t> SMCDriver::fourCharacterCode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() < 4)
        return std::nullopt;
    std::uint32_t code = 0;
    // Bytes past the fourth are ignored, so "FNum1" gives the same code as "FNum".
    for (const char byte : bytes.first(4))
        code = (code << 8) | static_cast<std::uint8_t>(byte);
    return code;
}

std::unique_ptr<SMCConnection> SMCDriver::open(const SystemRoot& root)
{
    const auto dump = root.propertyList(QStringLiteral("/smc/keys.plist"));
    if (!dump || dump->metaType().id() != QMetaType::QVariantMap)
        return nullptr;
    QHash<std::uint32_t, SMCKey> keys;
    const QVariantMap entries = dump->toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        const auto code = SMCDriver::fourCharacterCode(it.key());
        const auto type = SMCDriver::fourCharacterCode(entry.value(QStringLiteral("type")).toString());
        const QVariant bytes = entry.value(QStringLiteral("bytes"));
        // A key that is not a proper entry is one the controller does not have.
        if (code && type && bytes.metaType().id() == QMetaType::QByteArray)
            keys.insert(*code, {*type, bytes.toByteArray()});
    }
    // The table is moved into the callback, so this connection never sees later changes to the key
    // file.
    return answering([keys = std::move(keys)](std::uint32_t code) -> std::optional<SMCKey> {
        const auto key = keys.constFind(code);
        if (key == keys.cend())
            return std::nullopt;
        return *key;
    });
}

std::unique_ptr<SMCConnection> SMCDriver::answering(std::function<std::optional<SMCKey>(std::uint32_t code)> keys)
{
    return std::make_unique<KeyConnection>(std::move(keys));
}

} // namespace quillmere
