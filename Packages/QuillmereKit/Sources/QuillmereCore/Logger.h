#pragma once

#include <QLoggingCategory>

namespace quillmere {

// The parts of the system that log, each under its own category of the one
// log subsystem "app.quillmere.Quillmere".
enum class LogCategory { app, agent, updates, crashReports, dashboard, widget, hardware, live, recording, settings };

namespace Logger {

// The category's word as it appears in the log ("crash-reports", "hardware" …).
const char* word(LogCategory category);

// The log handle of a category: "app.quillmere.Quillmere.<word>".
const QLoggingCategory& quillmere(LogCategory category);

} // namespace Logger
} // namespace quillmere
