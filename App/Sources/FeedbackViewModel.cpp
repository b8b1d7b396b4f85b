/*
 * Backs the QML feedback form. It holds the typed fields and the send state, and derives every
 * text and enabled flag from them. The setters emit formChanged, plus stateChanged when a change
 * can alter whether sending is allowed. send moves the state from editing to sending, runs the
 * sender on the global thread pool and posts the outcome back to the main thread, where finishSend
 * sets sent or failed. A settings change in the app model re-emits the text and state signals.
 */
#include "FeedbackViewModel.h"

#include "AppModel.h"
#include "IconTile.h"
#include "PopoverViewModel.h"

#include <QGuiApplication>
#include <QCoreApplication>
#include <QThreadPool>

namespace quillmere {

FeedbackViewModel::FeedbackViewModel(AppModel* model, FeedbackSender sender, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_sender(std::move(sender))
    , m_theme(new Theme(Theme::isDark(QGuiApplication::palette()), this))
{
    PopoverViewModel::registerViewTypes();
    if (model)
        connect(model, &AppModel::settingsChanged, this, [this] {
            // Both signals fire because sendTitle, failureText and sentText, which are notified by
            // stateChanged, are also texts in the settings' language.
            emit textChanged();
            emit stateChanged();
        });
}

QString FeedbackViewModel::rawWord(SendState state)
{
    switch (state) {
    case SendState::editing:
        return QStringLiteral("editing");
    case SendState::sending:
        return QStringLiteral("sending");
    case SendState::sent:
        return QStringLiteral("sent");
    case SendState::failed:
        return QStringLiteral("failed");
    }
    return {};
}

Strings FeedbackViewModel::text() const
{
    // Without a model, the form falls back to English.
    return Strings(m_model ? m_model->settings().language : Language::english);
}

bool FeedbackViewModel::rightToLeft() const
{
    return text().rightToLeft();
}

Theme* FeedbackViewModel::theme() const
{
    return m_theme;
}

void FeedbackViewModel::setMessage(const QString& message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit formChanged();
    // stateChanged is emitted as well because sendEnabled, notified only by it, depends on the
    // message through canSend.
    emit stateChanged();
}

void FeedbackViewModel::setEmail(const QString& email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit formChanged();
    emit stateChanged();
}

void FeedbackViewModel::setIncludeDiagnostics(bool include)
{
    if (include == m_includeDiagnostics)
        return;
    m_includeDiagnostics = include;
    // Only formChanged, since the switch does not affect whether the form may be sent.
    emit formChanged();
}

QString FeedbackViewModel::stateWord() const
{
    return rawWord(m_state);
}

bool FeedbackViewModel::canSend() const
{
    return FeedbackReport::canSend(m_message, m_email);
}

bool FeedbackViewModel::sendEnabled() const
{
    return canSend() && m_state != SendState::sending;
}

QString FeedbackViewModel::sendTitle() const
{
    return text()(m_state == SendState::sending ? QStringLiteral("feedback.sending") : QStringLiteral("feedback.send"));
}

QString FeedbackViewModel::failureText() const
{
    if (m_state != SendState::failed)
        return {};
    // noAddress gets its own text because nothing left the machine; m_outcome is read here only in
    // the failed state.
    return text()(m_outcome == FeedbackSender::Outcome::noAddress ? QStringLiteral("feedback.unconfigured")
                                                                   : QStringLiteral("feedback.failed"));
}

bool FeedbackViewModel::placeholderShown() const
{
    return m_message.isEmpty();
}

QString FeedbackViewModel::sentText() const
{
    return text()(FeedbackReport::trimmed(m_email).isEmpty() ? QStringLiteral("feedback.sent.noemail")
                                                              : QStringLiteral("feedback.sent.body"));
}

QVariantMap FeedbackViewModel::texts() const
{
    const Strings strings = text();
    QVariantMap map;
    for (const char* key : {"title", "sub", "placeholder", "email", "diagnostics", "diagnostics.help", "privacy",
                            "cancel", "sent.title", "done"})
        map.insert(QString::fromLatin1(key).replace(QLatin1Char('.'), QLatin1Char('_')),
                   strings(QStringLiteral("feedback.") + QString::fromLatin1(key)));
    return map;
}

QVariantMap FeedbackViewModel::layout() const
{
    return {{QStringLiteral("width"), width},
            {QStringLiteral("padding"), padding},
            {QStringLiteral("spacing"), spacing},
            {QStringLiteral("editorHeight"), editorHeight},
            {QStringLiteral("sentColor"), IconTile::base(IconTile::Tone::green)},
            {QStringLiteral("failedColor"), IconTile::base(IconTile::Tone::red)}};
}

FeedbackReport FeedbackViewModel::report() const
{
    // The e-mail is trimmed here, while the message stays as typed until payload trims it.
    return FeedbackReport {m_message, FeedbackReport::trimmed(m_email),
                           m_model ? m_model->settings().language : Language::english, m_includeDiagnostics};
}

void FeedbackViewModel::send()
{
    // Ignores a call from QML while the button is disabled, including a second click during a
    // send.
    if (!sendEnabled())
        return;
    setState(SendState::sending);
    // The send holds its own copies: it goes on to its end whatever happens
    // to the window, and only its outcome needs the form still there.
    QThreadPool::globalInstance()->start([sender = m_sender, report = report(), form = QPointer(this)] {
        const FeedbackSender::Outcome outcome = sender.send(report);
        // Back on the main thread, to a form that may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [form, outcome] {
                if (form)
                    form->finishSend(outcome);
            },
            Qt::QueuedConnection);
    });
}

void FeedbackViewModel::finishSend(FeedbackSender::Outcome outcome)
{
    m_outcome = outcome;
    setState(outcome == FeedbackSender::Outcome::sent ? SendState::sent : SendState::failed);
    emit sendFinished(outcome);
}

void FeedbackViewModel::cancel()
{
    emit closeRequested();
}

void FeedbackViewModel::done()
{
    // Only the message is cleared: the e-mail and the diagnostics switch stay for the next report.
    setMessage(QString());
    setState(SendState::editing);
    emit closeRequested();
}

void FeedbackViewModel::setState(SendState state)
{
    // Returning early keeps stateChanged from firing when the state did not move.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

} // namespace quillmere
