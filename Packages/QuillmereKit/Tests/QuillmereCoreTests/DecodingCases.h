#pragma once

#include "QuillmereCore/Coding.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace quillmere::test {

// One change to a record's valid JSON, and whether the record still decodes.
struct DecodingCase {
    const char* name;
    std::function<void(nlohmann::ordered_json&)> change;
    bool decodes;
};

// Applies each case to a copy of valid: the result decodes as Record, or
// throws DecodingError (never another kind of error).
template <typename Record>
void expectDecoding(const nlohmann::ordered_json& valid, std::initializer_list<DecodingCase> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json json = valid;
        c.change(json);
        if (c.decodes)
            EXPECT_NO_THROW((void)json.get<Record>());
        else
            EXPECT_THROW((void)json.get<Record>(), DecodingError);
    }
}

} // namespace quillmere::test
