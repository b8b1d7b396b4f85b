/*
 * Decides by the value's exact stored type whether it is a number: integers of any width and sign,
 * float or double count, while Bool, strings and all other types give false.
 */
#include "Platform/PropertyList/PropertyNumber.h"

namespace quillmere {

bool isPropertyNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace quillmere
