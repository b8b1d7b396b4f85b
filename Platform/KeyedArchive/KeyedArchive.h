#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace quillmere {

// A keyed archive (a property list with "$archiver", "$top" and "$objects",
// as the platform's keyed archiver writes it) read as plain data. Objects are
// looked up in the archive's object table by reference and handed out as
// property-list values; nothing the archive names is ever made, so a class
// name is only a text to compare. What a program finds in such a file is not
// trusted: every reference is checked against the table, and chains of
// references are followed only so far and never around a cycle.
class KeyedArchive {
public:
    // The key of the root object in "$top".
    static constexpr const char* rootKey = "root";
    // How many references in a row are followed before giving up.
    static constexpr int maximumReferenceHops = 16;

    // The archive in bytes; none when they are no property list, or its top
    // level is not a dictionary with a "$objects" list and a "$top" dictionary.
    static std::optional<KeyedArchive> open(const QByteArray& bytes);

    // The object a value stands for. A reference is followed into the object
    // table (a reference found there is followed too); any other value is the
    // object itself. None for a reference outside the table, to the null
    // object ("$null"), or in a chain that is too long or comes back on itself.
    std::optional<QVariant> resolve(const QVariant& value) const;

    // The top-level object under key ("root" for the root object), resolved.
    std::optional<QVariant> topObject(const QString& key) const;

    // The object an archived object keeps under key, resolved; none when the
    // object is no dictionary, lacks the key or the reference leads nowhere.
    std::optional<QVariant> objectForKey(const QVariant& object, const QString& key) const;

    // The name of an archived object's class ("$classname" of the dictionary
    // its "$class" refers to); empty for plain values (texts, numbers) and for
    // objects whose class cannot be read.
    QString className(const QVariant& object) const;

    // The elements of an archived array ("NSArray" or "NSMutableArray"), each
    // still a reference for resolve(); none for any other object. An array
    // without its "NS.objects" list is empty.
    std::optional<QVariantList> arrayElements(const QVariant& object) const;

    // A text object: a plain text, or an archived "NSString" or
    // "NSMutableString" with its "NS.string"; none for any other object.
    std::optional<QString> string(const QVariant& object) const;

private:
    KeyedArchive(QVariantMap top, QVariantList objects);

    QVariantMap m_top;
    QVariantList m_objects;
};

} // namespace quillmere
