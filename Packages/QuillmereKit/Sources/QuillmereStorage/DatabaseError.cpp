#include "QuillmereStorage/DatabaseError.h"

namespace quillmere {

DatabaseError DatabaseError::sqlite(const QString& message)
{
    return DatabaseError(message);
}

DatabaseError::DatabaseError(QString message)
    : m_message(std::move(message))
    , m_text(m_message.toStdString())
{
}

} // namespace quillmere
