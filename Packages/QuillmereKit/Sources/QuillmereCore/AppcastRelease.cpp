#include "QuillmereCore/AppcastRelease.h"

#include "Platform/XmlParser/XmlLimits.h"

#include <QXmlStreamReader>

#include <utility>
#include <vector>

namespace quillmere {
namespace {

// The build number and short version in the update feed's namespace, with
// the prefix that feeds of this format use, matched as written: the reader
// does not process namespaces.
const QString buildName = QStringLiteral("update:version");
const QString versionName = QStringLiteral("update:shortVersionString");

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The digits of text from start on, without leading zeros; start moves past them.
QStringView digitRun(QStringView text, qsizetype& start)
{
    qsizetype end = start;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    qsizetype first = start;
    while (first + 1 < end && text[first] == QLatin1Char('0'))
        ++first;
    start = end;
    return text.sliced(first, end - first);
}

// What the feed's items name, in document order.
class FeedReader {
public:
    // False when the document is not well-formed or not acceptable.
    bool read(const QByteArray& feed);
    const std::vector<AppcastRelease>& releases() const { return m_releases; }

private:
    struct Item {
        std::optional<QString> build;
        std::optional<QString> version;
    };

    void start(const QXmlStreamReader& reader);
    void end(QStringView name);

    std::vector<AppcastRelease> m_releases;
    std::optional<Item> m_item;
    QString m_text;
};

bool FeedReader::read(const QByteArray& feed)
{
    QXmlStreamReader reader(feed);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // A document type is where entities are declared; a feed needs none.
            return false;
        case QXmlStreamReader::StartElement:
            start(reader);
            break;
        case QXmlStreamReader::Characters:
            // Release notes come in CDATA sections; they are no build or version.
            if (!reader.isCDATA())
                m_text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            end(reader.qualifiedName());
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

void FeedReader::start(const QXmlStreamReader& reader)
{
    m_text.clear();
    const QStringView name = reader.qualifiedName();
    if (name == QLatin1String("item")) {
        m_item = Item{};
    } else if (name == QLatin1String("enclosure") && m_item) {
        const auto attributes = reader.attributes();
        // A value inside the item itself wins over the enclosure's. A blank
        // attribute names nothing, as a blank element does.
        for (const auto& attribute : attributes) {
            const QString value = attribute.value().trimmed().toString();
            if (value.isEmpty())
                continue;
            if (!m_item->build && attribute.qualifiedName() == buildName)
                m_item->build = value;
            else if (!m_item->version && attribute.qualifiedName() == versionName)
                m_item->version = value;
        }
    }
}

void FeedReader::end(QStringView name)
{
    // An end tag uses the text up. Kept, it would be trimmed again at every
    // enclosing end tag: quadratic in a feed of nested elements around one
    // long text.
    const QString value = std::exchange(m_text, QString()).trimmed();
    if (name == buildName && !value.isEmpty()) {
        if (m_item)
            m_item->build = value;
    } else if (name == versionName && !value.isEmpty()) {
        if (m_item)
            m_item->version = value;
    } else if (name == QLatin1String("item")) {
        if (m_item && m_item->build)
            m_releases.push_back({*m_item->build, m_item->version.value_or(*m_item->build)});
        m_item.reset();
    }
}

} // namespace

int compareBuilds(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const QStringView left = digitRun(a, i);
            const QStringView right = digitRun(b, j);
            // Without leading zeros, the longer run is the larger number.
            if (left.size() != right.size())
                return left.size() < right.size() ? -1 : 1;
            if (const int order = left.compare(right); order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

bool AppcastRelease::isNewer(const QString& other) const
{
    return compareBuilds(build, other) > 0;
}

std::optional<AppcastRelease> AppcastRelease::newest(const QByteArray& feed)
{
    if (feed.size() > largestFeed || !XmlLimits::admits(feed))
        return std::nullopt;
    FeedReader reader;
    if (!reader.read(feed) || reader.releases().empty())
        return std::nullopt;
    const AppcastRelease* best = &reader.releases().front();
    for (const auto& release : reader.releases()) {
        if (compareBuilds(release.build, best->build) > 0)
            best = &release;
    }
    return *best;
}

} // namespace quillmere
