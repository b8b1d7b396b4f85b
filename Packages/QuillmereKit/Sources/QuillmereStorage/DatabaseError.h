#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quillmere {

// The one error of the history database: SQLite's own message for the
// connection, or one of the store's texts. It has no other description.
class DatabaseError : public std::exception {
public:
    static DatabaseError sqlite(const QString& message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_text.c_str(); }

    friend bool operator==(const DatabaseError& a, const DatabaseError& b)
    {
        return a.m_message == b.m_message;
    }

private:
    explicit DatabaseError(QString message);
    QString m_message;
    std::string m_text;
};

} // namespace quillmere
