#include "Platform/XmlParser/XmlLimits.h"

namespace quillmere::XmlLimits {
namespace {

// Where the text from `from` on first holds `end`, past it; the end of the
// document when it never does.
qsizetype after(QByteArrayView document, qsizetype from, QByteArrayView end)
{
    const qsizetype at = document.indexOf(end, from);
    return at < 0 ? document.size() : at + end.size();
}

} // namespace

bool admits(QByteArrayView document)
{
    if (document.contains('\0'))
        return false;
    for (qsizetype at = document.indexOf('<'); at >= 0; at = document.indexOf('<', at)) {
        const QByteArrayView rest = document.sliced(at);
        // Comments, character data and processing instructions may hold any
        // markup-like text; the reader does not look inside them.
        if (rest.startsWith("<!--")) {
            at = after(document, at + 4, "-->");
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            at = after(document, at + 9, "]]>");
            continue;
        }
        if (rest.startsWith("<?")) {
            at = after(document, at + 2, "?>");
            continue;
        }
        // A tag or a document type, to its closing ">" outside quotes: every
        // "=" outside quotes in a tag sets one attribute.
        const bool documentType = rest.startsWith("<!");
        int attributes = 0;
        char quote = 0;
        for (++at; at < document.size(); ++at) {
            const char c = document[at];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '[' && documentType) {
                return false;
            } else if (c == '=' && ++attributes > maximumAttributes) {
                return false;
            }
        }
    }
    return true;
}

} // namespace quillmere::XmlLimits
