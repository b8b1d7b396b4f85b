#pragma once

#include "QuillmereCore/AppcastRelease.h"
#include "QuillmereCore/Language.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quillmere {

// The updater's own small window: what a check found (the version, the
// release notes in the user's language, Install and Later), the progress of
// an install, and why one failed. Every text from the feed is shown as plain
// text, never as markup.
class UpdateWindow : public QWidget {
    Q_OBJECT

public:
    enum class State { checking, offer, upToDate, installing, restarting, failed, releasePage };

    explicit UpdateWindow(QWidget* parent = nullptr);

    void showChecking(Language language);
    void showOffer(Language language, const AppcastItem& item);
    void showUpToDate(Language language);
    void showInstalling(Language language);
    void showRestarting(Language language);
    // headlineKey and the detail of what failed.
    void showFailure(Language language, const QString& headlineKey, const QString& detail);
    // The bundle's folder is not the user's: the release page instead.
    void showReleasePage(Language language, const QUrl& page);

    State state() const { return m_state; }
    QString headline() const;
    QString message() const;
    // The notes as listed, one text per item.
    const QStringList& notes() const { return m_notes; }

    // The notes of description in language, else in the other language.
    static QStringList notesIn(Language language, const QString& description);

signals:
    void installRequested();
    void releasePageRequested(const QUrl& page);

private:
    void present(State state, Language language, const QString& headline, const QString& message);

    State m_state = State::checking;
    QStringList m_notes;
    QUrl m_page;
    QLabel* m_headline;
    QLabel* m_message;
    QLabel* m_notesView;
    QPushButton* m_install;
    QPushButton* m_later;
    QPushButton* m_close;
    QPushButton* m_releasePage;
};

} // namespace quillmere
