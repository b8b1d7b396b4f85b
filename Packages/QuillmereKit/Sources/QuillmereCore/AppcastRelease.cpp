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
// The enclosure's Ed25519 signature of the archive, in Base64.
const QString signatureName = QStringLiteral("update:signature");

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
    const std::vector<AppcastItem>& items() const { return m_items; }

private:
    struct Item {
        std::optional<QString> build;
        std::optional<QString> version;
        QString description;
        std::optional<QUrl> archive;
        QString signature;
        QUrl page;
    };

    void start(const QXmlStreamReader& reader);
    void end(QStringView name);

    std::vector<AppcastItem> m_items;
    std::optional<Item> m_item;
    QString m_text;
    // Also the CDATA sections, where release notes come.
    QString m_allText;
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
            if (m_item)
                m_allText += reader.text();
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
    m_allText.clear();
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
        // The first enclosure with an address is the archive, signed by its own signature.
        const QString address = attributes.value(QLatin1String("url")).trimmed().toString();
        if (!m_item->archive && !address.isEmpty()) {
            m_item->archive = QUrl(address, QUrl::StrictMode);
            m_item->signature = attributes.value(signatureName).trimmed().toString();
        }
    }
}

void FeedReader::end(QStringView name)
{
    // An end tag uses the text up. Kept, it would be trimmed again at every
    // enclosing end tag: quadratic in a feed of nested elements around one
    // long text.
    const QString value = std::exchange(m_text, QString()).trimmed();
    const QString allText = std::exchange(m_allText, QString());
    if (m_item && name == QLatin1String("description")) {
        m_item->description = allText.trimmed();
    } else if (m_item && name == QLatin1String("link")) {
        m_item->page = QUrl(value, QUrl::StrictMode);
    } else if (name == buildName && !value.isEmpty()) {
        if (m_item)
            m_item->build = value;
    } else if (name == versionName && !value.isEmpty()) {
        if (m_item)
            m_item->version = value;
    } else if (name == QLatin1String("item")) {
        if (m_item && m_item->build)
            m_items.push_back({{*m_item->build, m_item->version.value_or(*m_item->build)},
                               m_item->description,
                               m_item->archive.value_or(QUrl()),
                               m_item->signature,
                               m_item->page});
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

std::optional<UpdateFeed> UpdateFeed::inInfo(const QVariantMap& info)
{
    const QVariant address = info.value(AppcastRelease::feedInfoKey);
    const QVariant build = info.value(QStringLiteral("CFBundleVersion"));
    if (address.typeId() != QMetaType::QString || build.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUrl url(address.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return UpdateFeed {url, build.toString()};
}

std::optional<UpdateFeed> UpdateFeed::inInfo(QVariantMap info, const QProcessEnvironment& environment)
{
    if (environment.contains(addressVariable))
        info.insert(AppcastRelease::feedInfoKey, environment.value(addressVariable));
    return inInfo(info);
}

std::optional<AppcastItem> AppcastItem::newest(const QByteArray& feed)
{
    if (feed.size() > AppcastRelease::largestFeed || !XmlLimits::admits(feed))
        return std::nullopt;
    FeedReader reader;
    if (!reader.read(feed) || reader.items().empty())
        return std::nullopt;
    const AppcastItem* best = &reader.items().front();
    for (const auto& item : reader.items()) {
        if (compareBuilds(item.release.build, best->release.build) > 0)
            best = &item;
    }
    return *best;
}

std::optional<AppcastRelease> AppcastRelease::newest(const QByteArray& feed)
{
    const auto item = AppcastItem::newest(feed);
    if (!item)
        return std::nullopt;
    return item->release;
}

} // namespace quillmere
