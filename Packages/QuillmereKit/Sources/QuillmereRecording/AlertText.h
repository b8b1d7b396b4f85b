#pragma once

#include "QuillmereCore/Alert.h"
#include "QuillmereCore/Language.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// An unusually high draw on battery over the last five minutes.
struct HighDraw {
    double watts = 0; // mean system power over the window
    std::optional<QString> app; // the largest energy user since the window began
    // The largest user after app that is not a named system process; only
    // when app is one.
    std::optional<QString> runnerUp;
    std::optional<double> hoursLeft; // until empty at `watts`
    std::optional<double> usual; // the usual on-battery draw, watts

    friend bool operator==(const HighDraw&, const HighDraw&) = default;
};

// The words of every battery alert, in Arabic or, for any other language, in
// English. Numbers are written with ASCII digits whatever the process locale.
struct AlertText {
    Language language;

    Alert health(std::int64_t previous, std::int64_t current) const;
    Alert cycles(std::int64_t previous, std::int64_t current) const;
    Alert condition(const QString& previous, const QString& current) const;
    Alert low(std::int64_t charge, std::int64_t threshold) const;
    // The only alert with a brief.
    Alert highDraw(const HighDraw& finding) const;

private:
    bool arabic() const { return language == Language::arabic; }
    QString rise(const HighDraw& finding) const;
    std::optional<QString> source(const HighDraw& finding) const;
    std::optional<QString> timeLeft(const HighDraw& finding) const;
};

} // namespace quillmere
