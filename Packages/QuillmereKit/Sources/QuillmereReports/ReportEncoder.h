#pragma once

#include "QuillmereReports/DailyReport.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace quillmere {

// A report record holds a number that JSON cannot carry (infinite or not a number).
class ReportEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one way report records become JSON text. Each record writes its own
// snake-case keys and leaves an absent value's key out; the encoder sorts the
// keys, writes no white space, leaves "/" unescaped and refuses a number that
// is not finite rather than write it as null.
class ReportEncoder {
public:
    template <typename Record>
    std::string encode(const Record& record) const
    {
        return encode(nlohmann::json(record));
    }

    std::string encode(const nlohmann::json& json) const;
    // The same text as any other record's, its readings written straight to
    // text: a year of day reports holds hundreds of thousands of them.
    std::string encode(const DailyReport& report) const;
};

} // namespace quillmere
