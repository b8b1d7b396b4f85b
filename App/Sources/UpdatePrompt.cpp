/*
 * Passes only the first answer to a quiet check on to found and then clears quiet, so later
 * answers and answers to other checks reach nothing.
 */
#include "UpdatePrompt.h"
#include "AppLog.h"

namespace quillmere {

void UpdatePrompt::didFindValidUpdate(const AppcastItem& item)
{
    if (!quiet)
        return;
    quiet = false;
    found(AvailableUpdate {item.release.build, AvailableUpdate::notesFromHtml(item.description)});
}

void UpdatePrompt::didNotFindUpdate()
{
    if (!quiet)
        return;
    quiet = false;
    found(std::nullopt);
}

void UpdatePrompt::didAbortWithError(const QString& error)
{
    if (quiet)
        qCInfo(appLog(), "Quiet update check failed: %s", qUtf8Printable(error));
    // A failure ends the quiet check without calling found, so an offer already shown stays.
    quiet = false;
}

} // namespace quillmere
