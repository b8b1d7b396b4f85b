/*
 * Codes the battery's lifetime cycle pace to JSON, with its status written as a word by rawWord.
 */
#include "QuillmereReports/LifetimePace.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

QString rawWord(LifetimePace::Status status)
{
    // The return after the switch covers a value that names none of the three enumerators.
    switch (status) {
    case LifetimePace::Status::early: return QStringLiteral("early");
    case LifetimePace::Status::unlikely: return QStringLiteral("unlikely");
    case LifetimePace::Status::ok: return QStringLiteral("ok");
    }
    return {};
}

void to_json(nlohmann::json& json, const LifetimePace& pace)
{
    json = {
        {"since", Coding::text(pace.since)},
        {"days", pace.days},
        {"cycles", pace.cycles},
        {"cycles_per_week", pace.cyclesPerWeek},
        {"status", Coding::text(rawWord(pace.status))},
    };
}

} // namespace quillmere
