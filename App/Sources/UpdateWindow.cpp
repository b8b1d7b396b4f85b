/*
 * Builds the update window's widgets once and then redraws them for each state. Each show method
 * picks a state, a headline and a message and hands them to present. present sets the texts in the
 * given language, the layout direction, and which buttons and notes are visible. Release notes are
 * chosen in showOffer and kept in m_notes, and present clears them for every state except the
 * offer. The install and release-page buttons only emit signals, while later and close just close
 * the window.
 */
#include "UpdateWindow.h"

#include "AvailableUpdate.h"
#include "Strings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmere {
namespace {

QLabel* plainLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Feed texts are outside text: never read as markup or followed as links.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const QString& name, QWidget* parent)
{
    auto* made = new QPushButton(parent);
    made->setObjectName(name);
    return made;
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent.
UpdateWindow::UpdateWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_headline(plainLabel(QStringLiteral("headline"), this))
    , m_message(plainLabel(QStringLiteral("message"), this))
    , m_notesView(plainLabel(QStringLiteral("notes"), this))
    , m_install(button(QStringLiteral("install"), this))
    , m_later(button(QStringLiteral("later"), this))
    , m_close(button(QStringLiteral("close"), this))
    , m_releasePage(button(QStringLiteral("releasePage"), this))
{
    setObjectName(QStringLiteral("updateWindow"));
    QFont bold = m_headline->font();
    bold.setBold(true);
    m_headline->setFont(bold);
    // AlignLeading follows the layout direction, so in right-to-left text the notes start at the
    // right.
    m_notesView->setAlignment(Qt::AlignTop | Qt::AlignLeading);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Added after the stretch and in this order, so the buttons sit at the trailing edge with
    // install last.
    for (QPushButton* each : {m_releasePage, m_later, m_close, m_install})
        buttons->addWidget(each);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_headline);
    layout->addWidget(m_message);
    layout->addWidget(m_notesView);
    // The texts stay together at the top, whichever of them shows.
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(m_install, &QPushButton::clicked, this, &UpdateWindow::installRequested);
    connect(m_later, &QPushButton::clicked, this, &QWidget::close);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // m_page is read at click time, so the page emitted is the one showReleasePage set last.
    connect(m_releasePage, &QPushButton::clicked, this, [this] { emit releasePageRequested(m_page); });
}

QString UpdateWindow::headline() const
{
    return m_headline->text();
}

QString UpdateWindow::message() const
{
    return m_message->text();
}

QStringList UpdateWindow::notesIn(Language language, const QString& description)
{
    const auto notes = AvailableUpdate::notesFromHtml(description);
    // Looks the notes up by the language's word. If that word is missing, it falls back to the
    // entry begin() yields, and an empty map gives no notes.
    const auto wanted = notes.find(rawWord(language));
    if (wanted != notes.end())
        return wanted->second;
    return notes.empty() ? QStringList() : notes.begin()->second;
}

void UpdateWindow::present(State state, Language language, const QString& headline, const QString& message)
{
    const Strings text(language);
    m_state = state;
    setWindowTitle(text(QStringLiteral("update.window.title")));
    // Arabic is the only language laid out right to left here.
    setLayoutDirection(language == Language::arabic ? Qt::RightToLeft : Qt::LeftToRight);
    m_headline->setText(headline);
    m_message->setText(message);
    // An empty message hides its label, leaving the headline on its own.
    m_message->setVisible(!message.isEmpty());
    // Only the offer keeps its notes; any other state clears them, so a later offer must set them
    // again through showOffer.
    if (state != State::offer)
        m_notes.clear();
    QStringList lines;
    for (const QString& note : m_notes)
        lines.append(QStringLiteral("• ") + note);
    m_notesView->setText(lines.join(QLatin1Char('\n')));
    m_notesView->setVisible(!m_notes.isEmpty());
    m_install->setText(text(QStringLiteral("update.install")));
    m_later->setText(text(QStringLiteral("update.later")));
    m_close->setText(text(QStringLiteral("update.close")));
    m_releasePage->setText(text(QStringLiteral("update.releasePage")));
    m_install->setVisible(state == State::offer);
    m_later->setVisible(state == State::offer);
    // Close is hidden during the offer, which shows Later instead, and while installing or
    // restarting, so those two states show no button at all.
    m_close->setVisible(state != State::offer && state != State::installing && state != State::restarting);
    // Needs a valid, non-empty page as well as the releasePage state; without one the window shows
    // the headline and only Close.
    m_releasePage->setVisible(state == State::releasePage && m_page.isValid() && !m_page.isEmpty());
    if (m_install->isVisible())
        m_install->setDefault(true);
}

void UpdateWindow::showChecking(Language language)
{
    present(State::checking, language, Strings(language)(QStringLiteral("update.checking")), QString());
}

void UpdateWindow::showOffer(Language language, const AppcastItem& item)
{
    const Strings text(language);
    // Set before present, which keeps the notes because the state is offer.
    m_notes = notesIn(language, item.description);
    // The version text is filled with the version first and then the build.
    present(State::offer, language, text(QStringLiteral("update.available")),
         text.format(QStringLiteral("update.version"), {item.release.version, item.release.build}));
}

void UpdateWindow::showUpToDate(Language language)
{
    present(State::upToDate, language, Strings(language)(QStringLiteral("update.upToDate")), QString());
}

void UpdateWindow::showInstalling(Language language)
{
    present(State::installing, language, Strings(language)(QStringLiteral("update.installing")), QString());
}

void UpdateWindow::showRestarting(Language language)
{
    present(State::restarting, language, Strings(language)(QStringLiteral("update.restarting")), QString());
}

// headlineKey is a Strings key, such as the one UpdateInstallError::textKey returns; detail
// becomes the message and is hidden when empty.
void UpdateWindow::showFailure(Language language, const QString& headlineKey, const QString& detail)
{
    present(State::failed, language, Strings(language)(headlineKey), detail);
}

void UpdateWindow::showReleasePage(Language language, const QUrl& page)
{
    // Stored before present, which checks it to decide whether the release-page button shows.
    m_page = page;
    // Reuses the error text for a bundle that is not the user's to write as the headline.
    present(State::releasePage, language, Strings(language)(QStringLiteral("update.error.notUsersToWrite")), QString());
}

} // namespace quillmere
