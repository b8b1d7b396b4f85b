/*
 * Each overload wraps its argument in the matching SQLValue case; a C string is decoded as UTF-8
 * and a Boolean stored as integer 1 or 0.
 */
#include "QuillmereStorage/SQLValue.h"

namespace quillmere {

SQLValue sql(std::int64_t value)
{
    return SQLValue::integer(value);
}

SQLValue sql(double value)
{
    return SQLValue::real(value);
}

SQLValue sql(const QString& value)
{
    return SQLValue::text(value);
}

SQLValue sql(const char* utf8)
{
    return SQLValue::text(QString::fromUtf8(utf8));
}

SQLValue sql(bool value)
{
    return SQLValue::integer(value ? 1 : 0);
}

} // namespace quillmere
