#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace quillmere {

// One diagnostic of the program's own process, as the system reports it.
struct Diagnostic {
    QString applicationBuildVersion;
    QString osVersion;
    QByteArray callStackTree; // JSON
    QByteArray json;          // the whole diagnostic as JSON
    // The measures; each diagnostic fills those of its kind.
    double hangSeconds = 0;
    double cpuSeconds = 0;
    double sampledSeconds = 0;
    double writtenMegabytes = 0; // millions of bytes
    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// What the system delivers at once: diagnostics by their kind.
struct DiagnosticPayload {
    std::vector<Diagnostic> hangs;
    std::vector<Diagnostic> cpuExceptions;
    std::vector<Diagnostic> diskWriteExceptions;
    friend bool operator==(const DiagnosticPayload&, const DiagnosticPayload&) = default;
};

// The system's diagnostics service for the program's own process: hangs,
// excessive CPU use and excessive disk writes, delivered in payloads.
class DiagnosticSource {
public:
    using Subscriber = std::function<void(const std::vector<DiagnosticPayload>&)>;
    virtual ~DiagnosticSource() = default;
    // subscriber is called on a thread of the source's choosing for every
    // delivery from now on, until the source is destroyed.
    virtual void subscribe(Subscriber subscriber) = 0;
};

} // namespace quillmere
