/*
 * Reads a bundle's app group from its Info.plist key, giving nothing unless the stored value is a
 * string.
 */
#include "QuillmereCore/Identity.h"

#include "Platform/Bundle/Bundle.h"

namespace quillmere::Identity {

std::optional<QString> appGroup(const Bundle& bundle)
{
    const QVariant value = bundle.objectForInfoDictionaryKey(appGroupInfoKey);
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace quillmere::Identity
