#pragma once

#include "Platform/Notify/DispatchQueue.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class NotificationCenter;
class SignalObservation;

// The nudges the programs send each other: a name and nothing else.
enum class Signal { refresh, live, settingsChanged, recorded, reloadWidget, alerts };

inline constexpr std::array allSignals = {Signal::refresh,  Signal::live,         Signal::settingsChanged,
                                          Signal::recorded, Signal::reloadWidget, Signal::alerts};

// The fixed word of a signal ("settings-changed" …).
QString rawWord(Signal signal);
// The signal of a word; only the exact fixed words are accepted.
std::optional<Signal> signalFromWord(const QString& word);
// The notification name: the application's bundle identifier, a dot and the word.
QString notificationName(Signal signal);

// Sends the signal to every program observing it. Whether anyone did is not known.
void post(Signal signal, NotificationCenter& center);

// Runs handler on queue for every delivery of the signal, for as long as the
// returned observation lives.
std::unique_ptr<SignalObservation> observe(Signal signal, NotificationCenter& center, DispatchQueue queue,
                                           std::function<void()> handler);

// One registration for a signal; destroying it ends the registration. A
// registration the system refused has no token and never calls its handler.
// The center must outlive the observation.
class SignalObservation {
public:
    SignalObservation(NotificationCenter& center, std::optional<int> token);
    ~SignalObservation();

    SignalObservation(const SignalObservation&) = delete;
    SignalObservation& operator=(const SignalObservation&) = delete;

    const std::optional<int>& token() const { return m_token; }

private:
    NotificationCenter& m_center;
    std::optional<int> m_token;
};

} // namespace quillmere
