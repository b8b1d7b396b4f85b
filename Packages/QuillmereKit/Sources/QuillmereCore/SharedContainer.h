#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quillmere {

class AppGroupContainers;
class Bundle;

// Why the shared container could not be found.
class SharedContainerError : public std::exception {
public:
    enum class Kind { unavailable, notConfigured };

    static SharedContainerError unavailable(const QString& group);
    static SharedContainerError notConfigured();

    Kind kind() const { return m_kind; }
    const QString& group() const { return m_group; }
    QString description() const;
    const char* what() const noexcept override { return m_text.c_str(); }

    friend bool operator==(const SharedContainerError& a, const SharedContainerError& b)
    {
        return a.m_kind == b.m_kind && a.m_group == b.m_group;
    }

private:
    SharedContainerError(Kind kind, QString group);
    Kind m_kind;
    QString m_group;
    std::string m_text;
};

// The app-group folder that the application, the agent and the widget share,
// and the path of every shared file in it. The paths are only composed: a
// writer creates the folder it needs just before it writes.
class SharedContainer {
public:
    // The container of the running program, through the app group its main
    // bundle names. Throws SharedContainerError.
    static SharedContainer current();
    static SharedContainer current(const Bundle& mainBundle, const AppGroupContainers& containers);

    // The container of a named app group, which the program must be entitled to.
    // Throws SharedContainerError::unavailable otherwise.
    static SharedContainer appGroup(const QString& group);
    static SharedContainer appGroup(const QString& group, const AppGroupContainers& containers);

    explicit SharedContainer(QString root);

    const QString& root() const { return m_root; }

    QString settings() const;
    QString database() const;
    QString widgetSnapshot() const;
    QString widgetTimeline() const;
    QString liveActivity() const;
    QString alertOutbox() const;

    friend bool operator==(const SharedContainer&, const SharedContainer&) = default;

private:
    QString file(const char* relative) const;
    QString m_root;
};

} // namespace quillmere
