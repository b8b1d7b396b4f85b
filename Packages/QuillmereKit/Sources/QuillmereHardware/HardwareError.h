#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quillmere {

// The one error of the machine readers. Its text form (description(), also
// what()) is its only message: callers that log, show or store the error use it.
class HardwareError : public std::exception {
public:
    enum class Kind { invalidReading, commandFailed, noBattery };

    // "Invalid battery reading: <detail>"
    static HardwareError invalidReading(const QString& detail);
    // "Command failed: <detail>"
    static HardwareError commandFailed(const QString& detail);
    // "This Mac has no battery"
    static HardwareError noBattery();

    Kind kind() const { return m_kind; }
    // The detail of invalidReading and commandFailed; empty for noBattery.
    const QString& detail() const { return m_detail; }
    QString description() const;
    const char* what() const noexcept override { return m_text.c_str(); }

    // Equal when of the same kind with the same detail.
    friend bool operator==(const HardwareError& a, const HardwareError& b)
    {
        return a.m_kind == b.m_kind && a.m_detail == b.m_detail;
    }

private:
    HardwareError(Kind kind, QString detail);
    Kind m_kind;
    QString m_detail;
    std::string m_text;
};

} // namespace quillmere
