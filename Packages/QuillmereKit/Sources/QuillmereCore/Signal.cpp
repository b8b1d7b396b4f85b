/*
 * Names the signals passed between programs, and posts or observes them through a
 * NotificationCenter. Each signal maps to a fixed word, prefixed with the bundle identifier to
 * form the notification name. observe registers a handler and wraps the returned token in a
 * SignalObservation, whose destructor cancels it.
 */
#include "QuillmereCore/Signal.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereCore/Identity.h"

#include "Platform/Notify/NotificationCenter.h"

namespace quillmere {

QString rawWord(Signal signal)
{
    switch (signal) {
    case Signal::refresh: return QStringLiteral("refresh");
    case Signal::live: return QStringLiteral("live");
    case Signal::settingsChanged: return QStringLiteral("settings-changed");
    case Signal::recorded: return QStringLiteral("recorded");
    case Signal::reloadWidget: return QStringLiteral("reload-widget");
    case Signal::alerts: return QStringLiteral("alerts");
    }
    return {};
}

std::optional<Signal> signalFromWord(const QString& word)
{
    return caseOfWord(allSignals, word);
}

QString notificationName(Signal signal)
{
    // Example: settingsChanged gives the bundle identifier followed by ".settings-changed".
    return Identity::bundleID + QLatin1Char('.') + rawWord(signal);
}

void post(Signal signal, NotificationCenter& center)
{
    // A signal nobody hears is simply lost; the sender has nothing to do about it.
    center.post(notificationName(signal));
}

std::unique_ptr<SignalObservation> observe(Signal signal, NotificationCenter& center, DispatchQueue queue,
                                           std::function<void()> handler)
{
    // registerDispatch fills the token; it is kept only when the status is ok, so a refused
    // registration never cancels a token it was not given.
    int token = 0;
    const NotifyStatus status = center.registerDispatch(
        notificationName(signal), token, std::move(queue), [handler = std::move(handler)](int) { handler(); });
    return std::make_unique<SignalObservation>(center, status == NotifyStatus::ok ? std::optional(token)
                                                                                  : std::nullopt);
}

SignalObservation::SignalObservation(NotificationCenter& center, std::optional<int> token)
    : m_center(center)
    , m_token(token)
{
}

SignalObservation::~SignalObservation()
{
    // An observation without a token has nothing registered and so cancels nothing.
    if (m_token)
        m_center.cancel(*m_token);
}

} // namespace quillmere
