#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quillmere {

// Why a system tool could not be started: the executable is missing, not
// executable or not a program. Distinct from the errors of a tool that started
// and then failed, which the callers report in their own terms.
class LaunchError : public std::exception {
public:
    // path: the tool's own path (as the caller named it, not its place under
    // the system root); code: the errno value of the failed start.
    LaunchError(QString path, int code);

    const QString& path() const { return m_path; }
    int code() const { return m_code; }
    // "Cannot launch <path>: <reason>", the reason in English whatever the locale.
    QString description() const;
    const char* what() const noexcept override { return m_text.c_str(); }

    friend bool operator==(const LaunchError& a, const LaunchError& b)
    {
        return a.m_path == b.m_path && a.m_code == b.m_code;
    }

private:
    QString m_path;
    int m_code;
    std::string m_text;
};

} // namespace quillmere
