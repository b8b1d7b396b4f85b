#include "QuillmereHardware/HardwareDocument.h"

namespace quillmere::HardwareDocument {

QByteArray encode(const nlohmann::json& document)
{
    // Invalid UTF-8 from a reader is replaced rather than failing the whole document.
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray::fromStdString(text) + '\n';
}

} // namespace quillmere::HardwareDocument
