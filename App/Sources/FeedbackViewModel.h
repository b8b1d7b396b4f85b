#pragma once

#include "FeedbackSender.h"
#include "Strings.h"
#include "Theme.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

namespace quillmere {

class AppModel;

// The feedback window's form: the message, the optional e-mail address, the
// diagnostics switch and where a send stands, with every text of the form and
// its confirmation in the settings' language. FeedbackView.qml lays it out
// from the context property "feedback". A send runs on a worker thread and
// goes on to its end when the window closes; the window runs one at a time.
// Lives on the main thread.
class FeedbackViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY textChanged)
    Q_PROPERTY(Theme* theme READ theme CONSTANT)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY formChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(bool includeDiagnostics READ includeDiagnostics WRITE setIncludeDiagnostics NOTIFY formChanged)
    // "editing", "sending", "sent" or "failed".
    Q_PROPERTY(QString state READ stateWord NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY formChanged)
    Q_PROPERTY(bool sendEnabled READ sendEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString sendTitle READ sendTitle NOTIFY stateChanged)
    // Empty unless the last send failed.
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)
    // Whether the editor's placeholder shows: only over an empty message.
    Q_PROPERTY(bool placeholderShown READ placeholderShown NOTIFY formChanged)
    // The confirmation's line, by whether an address was left.
    Q_PROPERTY(QString sentText READ sentText NOTIFY stateChanged)
    // The fixed texts by key without "feedback." ("title", "sub" …).
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textChanged)
    // In points: "width", "padding", "spacing", "editorHeight".
    Q_PROPERTY(QVariantMap layout READ layout CONSTANT)

public:
    enum class SendState { editing, sending, sent, failed };

    static constexpr int width = 460;
    static constexpr int padding = 20;
    static constexpr int spacing = 14;
    static constexpr int editorHeight = 140;

    // The model outlives the view model.
    FeedbackViewModel(AppModel* model, FeedbackSender sender, QObject* parent = nullptr);

    static QString rawWord(SendState state);

    Strings text() const;
    bool rightToLeft() const;
    Theme* theme() const;

    QString message() const { return m_message; }
    void setMessage(const QString& message);
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    bool includeDiagnostics() const { return m_includeDiagnostics; }
    void setIncludeDiagnostics(bool include);

    SendState state() const { return m_state; }
    QString stateWord() const;
    bool canSend() const;
    bool sendEnabled() const;
    QString sendTitle() const;
    QString failureText() const;
    bool placeholderShown() const;
    QString sentText() const;
    QVariantMap texts() const;
    QVariantMap layout() const;

    // The report the send button would send now.
    FeedbackReport report() const;

public slots:
    // The send button: a new, complete send of the form as it is now. Nothing
    // while the button is disabled.
    void send();
    // The cancel button: closes the window; a send under way goes on.
    void cancel();
    // The confirmation's done button: empties the message, back to editing,
    // and closes the window.
    void done();

signals:
    void textChanged();
    void formChanged();
    void stateChanged();
    // A send ended, with its outcome.
    void sendFinished(FeedbackSender::Outcome outcome);
    // The window should close.
    void closeRequested();

private:
    void setState(SendState state);
    void finishSend(FeedbackSender::Outcome outcome);

    QPointer<AppModel> m_model;
    FeedbackSender m_sender;
    Theme* m_theme;
    QString m_message;
    QString m_email;
    bool m_includeDiagnostics = true;
    SendState m_state = SendState::editing;
    FeedbackSender::Outcome m_outcome = FeedbackSender::Outcome::sent;
};

} // namespace quillmere
