#include "Platform/PropertyList/XmlPropertyList.h"

#include "Platform/PropertyList/PropertyList.h"
#include "Platform/XmlParser/XmlLimits.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <charconv>
#include <vector>

namespace quillmere::PropertyList {
namespace {

// The elements that hold a single value as their text.
enum class Scalar { String, Integer, Real, True, False, Date, Data };

std::optional<Scalar> scalarNamed(QStringView name)
{
    static const std::pair<const char16_t*, Scalar> names[] = {
        {u"string", Scalar::String}, {u"integer", Scalar::Integer}, {u"real", Scalar::Real},
        {u"true", Scalar::True},     {u"false", Scalar::False},     {u"date", Scalar::Date},
        {u"data", Scalar::Data},
    };
    for (const auto& [text, scalar] : names) {
        if (name == QStringView(text))
            return scalar;
    }
    return std::nullopt;
}

template<typename Number>
std::optional<Number> number(std::string_view text, int base = 10)
{
    Number value {};
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Decimal, or hexadecimal after "0x". Integers are 64 bits: a figure above
// the largest signed one keeps its bits, as registry dumps write negative
// figures (a discharge current) in their unsigned form.
std::optional<QVariant> integer(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    std::string_view digits(latin.constData(), static_cast<size_t>(latin.size()));
    if (digits.starts_with('-')) {
        if (const auto value = number<qint64>(digits))
            return QVariant(*value);
        return std::nullopt;
    }
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    if (const auto value = number<quint64>(digits, base))
        return QVariant(static_cast<qint64>(*value));
    return std::nullopt;
}

std::optional<QVariant> real(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    std::string_view digits(latin.constData(), static_cast<size_t>(latin.size()));
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    double value = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size())
        return std::nullopt;
    return QVariant(value);
}

// Only UTC, so that a date does not depend on the reading machine's time zone.
std::optional<QVariant> date(const QString& text)
{
    if (!text.endsWith(u'Z'))
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return QVariant(QDateTime::fromMSecsSinceEpoch(parsed.toMSecsSinceEpoch(), QTimeZone::utc()));
}

// Base64, broken into lines and indented as writers please.
std::optional<QVariant> data(const QString& text)
{
    QByteArray base64;
    base64.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            base64.append(c.toLatin1());
    }
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QVariant(*decoded);
}

// An array or a dictionary whose end tag has not come yet.
struct Container {
    bool isDictionary = false;
    QVariantList array;
    QVariantMap dictionary;
    std::optional<QString> key; // a dictionary's key still waiting for its value
};

class XmlReader {
public:
    explicit XmlReader(const QByteArray& document)
        : m_xml(document)
    {
    }

    std::optional<QVariant> read();

private:
    bool start();
    bool end();
    bool add(QVariant value);
    std::optional<QString> elementText();
    std::optional<QVariant> scalar(Scalar kind);

    QXmlStreamReader m_xml;
    // The containers are a stack of our own rather than the call stack, so
    // the depth limit is the only bound on nesting.
    std::vector<Container> m_open;
    bool m_inPlist = false;
    std::optional<QVariant> m_root;
};

std::optional<QVariant> XmlReader::read()
{
    while (!m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities let a small document grow without bound; a property list declares none.
            if (!m_xml.entityDeclarations().isEmpty())
                return std::nullopt;
            break;
        case QXmlStreamReader::StartElement:
            if (!start())
                return std::nullopt;
            break;
        case QXmlStreamReader::EndElement:
            if (!end())
                return std::nullopt;
            break;
        case QXmlStreamReader::Characters:
            if (!m_xml.isWhitespace())
                return std::nullopt;
            break;
        case QXmlStreamReader::EntityReference: // one that was never declared
            return std::nullopt;
        default: // the XML declaration, comments, processing instructions
            break;
        }
    }
    if (m_xml.hasError())
        return std::nullopt;
    return m_root;
}

bool XmlReader::start()
{
    const QStringView name = m_xml.name();
    if (!m_inPlist) {
        m_inPlist = name == u"plist";
        return m_inPlist;
    }
    if (!m_open.empty() && m_open.back().isDictionary && !m_open.back().key) {
        if (name != u"key")
            return false;
        m_open.back().key = elementText();
        return m_open.back().key.has_value();
    }
    if (m_open.empty() && m_root)
        return false; // a second value in the document
    if (name == u"array" || name == u"dict") {
        if (m_open.size() >= static_cast<size_t>(maximumDepth))
            return false;
        m_open.emplace_back().isDictionary = name == u"dict";
        return true;
    }
    const auto kind = scalarNamed(name);
    if (!kind)
        return false;
    auto value = scalar(*kind);
    return value && add(std::move(*value));
}

// Values are read whole at their start tag, so an end tag closes a container or the document.
bool XmlReader::end()
{
    if (m_open.empty())
        return m_root.has_value();
    Container done = std::move(m_open.back());
    m_open.pop_back();
    if (!done.isDictionary)
        return add(QVariant(std::move(done.array)));
    return !done.key && add(QVariant(std::move(done.dictionary)));
}

bool XmlReader::add(QVariant value)
{
    if (m_open.empty()) {
        m_root = std::move(value);
        return true;
    }
    Container& parent = m_open.back();
    if (parent.isDictionary) {
        parent.dictionary.insert(*parent.key, std::move(value));
        parent.key.reset();
    } else {
        parent.array.append(std::move(value));
    }
    return true;
}

// The text of the current element, which may hold no element. A zero
// character is refused: a text holding one cannot pass through the C
// interfaces that keys and names end up in.
std::optional<QString> XmlReader::elementText()
{
    QString text = m_xml.readElementText();
    if (m_xml.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

std::optional<QVariant> XmlReader::scalar(Scalar kind)
{
    const auto text = elementText();
    if (!text)
        return std::nullopt;
    switch (kind) {
    case Scalar::String:
        return QVariant(*text);
    case Scalar::Integer:
        return integer(text->trimmed());
    case Scalar::Real:
        return real(text->trimmed());
    case Scalar::True:
    case Scalar::False:
        if (!text->trimmed().isEmpty())
            return std::nullopt;
        return QVariant(kind == Scalar::True);
    case Scalar::Date:
        return date(text->trimmed());
    case Scalar::Data:
        return data(*text);
    }
    return std::nullopt;
}

} // namespace

std::optional<QVariant> parseXml(const QByteArray& document)
{
    if (!XmlLimits::admits(document))
        return std::nullopt;
    return XmlReader(document).read();
}

} // namespace quillmere::PropertyList
