#pragma once

#include "AvailableUpdate.h"
#include "UpdaterDelegate.h"

#include <functional>
#include <optional>

namespace quillmere {

// Turns the answer of a quiet check into the offer the dashboard shows: a
// release found becomes an AvailableUpdate, none found clears the offer, a
// failed check keeps it. Answers to the other checks, which show their own
// window, never reach found. Main thread only.
class UpdatePrompt final : public UpdaterDelegate {
public:
    // Told the result of each quiet check.
    std::function<void(std::optional<AvailableUpdate>)> found = [](std::optional<AvailableUpdate>) {};
    // From the start of a quiet check until the first answer.
    bool quiet = false;

    void didFindValidUpdate(const AppcastItem& item) override;
    void didNotFindUpdate() override;
    void didAbortWithError(const QString& error) override;
};

} // namespace quillmere
