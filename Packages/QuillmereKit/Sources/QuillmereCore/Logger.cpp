#include "QuillmereCore/Logger.h"

#include "QuillmereCore/Identity.h"

#include <array>
#include <memory>

namespace quillmere::Logger {
namespace {

// In the order of LogCategory.
constexpr std::array words = {"app", "agent", "updates", "crash-reports", "dashboard",
                              "widget", "hardware", "live", "recording", "settings"};

struct Categories {
    Categories()
    {
        for (std::size_t i = 0; i < words.size(); ++i) {
            names[i] = Identity::bundleID.toUtf8() + '.' + words[i];
            // Debug lines (one a reading, every minute for years) are left
            // out unless asked for: QT_LOGGING_RULES="app.quillmere.Quillmere.*.debug=true".
            handles[i] = std::make_unique<QLoggingCategory>(names[i].constData(), QtInfoMsg);
        }
    }
    std::array<QByteArray, words.size()> names; // QLoggingCategory keeps the pointer
    std::array<std::unique_ptr<QLoggingCategory>, words.size()> handles;
};

} // namespace

const char* word(LogCategory category)
{
    return words.at(static_cast<std::size_t>(category));
}

const QLoggingCategory& quillmere(LogCategory category)
{
    // The categories are the program's only globals: made once, on first use,
    // and read-only after that.
    static const Categories categories;
    return *categories.handles.at(static_cast<std::size_t>(category));
}

} // namespace quillmere::Logger
