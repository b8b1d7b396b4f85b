/*
 * Converts a sleep blocker's source to its stored word and back; a value outside the enum gives
 * the empty word, and the reverse hands caseOfWord allSleepBlockerSources.
 */
#include "QuillmereStorage/SleepBlockerRecord.h"

namespace quillmere {

QString rawWord(SleepBlockerRecord::Source source)
{
    switch (source) {
    case SleepBlockerRecord::Source::live: return QStringLiteral("live");
    case SleepBlockerRecord::Source::log: return QStringLiteral("log");
    }
    return {};
}

std::optional<SleepBlockerRecord::Source> sleepBlockerSourceFromWord(const QString& word)
{
    return caseOfWord(allSleepBlockerSources, word);
}

} // namespace quillmere
