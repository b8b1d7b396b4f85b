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
    // SQLite's message with its result code, so that a caller can tell a
    // damaged file from one that is only busy or unwritable for now.
    static DatabaseError sqlite(const QString& message, int code);

    const QString& message() const { return m_message; }
    // SQLite's primary result code (SQLITE_CORRUPT, SQLITE_BUSY, …); 0 for the
    // store's own texts.
    int code() const { return m_code; }
    const char* what() const noexcept override { return m_text.c_str(); }

    friend bool operator==(const DatabaseError& a, const DatabaseError& b)
    {
        return a.m_message == b.m_message;
    }

private:
    DatabaseError(QString message, int code);
    QString m_message;
    int m_code = 0;
    std::string m_text;
};

} // namespace quillmere
