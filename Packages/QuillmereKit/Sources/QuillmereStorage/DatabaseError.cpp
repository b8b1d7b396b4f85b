/*
 * Builds the store's errors; the private constructor is reached only through the two sqlite
 * factories.
 */
#include "QuillmereStorage/DatabaseError.h"

namespace quillmere {

DatabaseError DatabaseError::sqlite(const QString& message)
{
    return DatabaseError(message, 0);
}

DatabaseError DatabaseError::sqlite(const QString& message, int code)
{
    // SQLite's extended result codes keep the primary code in their low byte, so 0x10B becomes
    // 0x0B here.
    return DatabaseError(message, code & 0xff);
}

DatabaseError::DatabaseError(QString message, int code)
    : m_message(std::move(message))
    , m_code(code)
    , m_text(m_message.toStdString())
{
}

} // namespace quillmere
