#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

struct sqlite3_stmt;
struct sqlite3_value;

namespace quillmere {

// The current result row of a query, handed to its row-mapping function and
// valid only during that call. Columns count from 0. No reader fails: a NULL
// column reads as 0, false or the empty text, and as absent through the
// optional readers. (int, double and bool are C++ keywords, hence integer,
// real and boolean.)
class Row {
public:
    explicit Row(sqlite3_stmt* statement)
        : statement(statement)
    {
    }
    // The values a query hands to a function of its own, one per column.
    explicit Row(sqlite3_value** values)
        : values(values)
    {
    }

    std::int64_t integer(int column) const;
    double real(int column) const;
    // Ill-formed UTF-8 reads with U+FFFD in place of each bad sequence.
    QString string(int column) const;
    // The text's UTF-8 bytes as stored, unchecked; valid until the next row.
    std::string_view text(int column) const;
    // True for any integer other than 0.
    bool boolean(int column) const;
    bool isNull(int column) const;
    std::optional<std::int64_t> optionalInt(int column) const;
    std::optional<double> optionalDouble(int column) const;
    std::optional<QString> optionalString(int column) const;

    sqlite3_stmt* statement = nullptr;
    sqlite3_value** values = nullptr;
};

} // namespace quillmere
