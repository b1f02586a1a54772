#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quilvaron::updates {

// The framework's own window with the result of a check: a new version with
// its notes and a Download button, "up to date", or the error. Links open in
// the system's handler; nothing is downloaded here.
class UpdateWindow : public QWidget {
    Q_OBJECT

public:
    UpdateWindow();

    void showResult(const QString& title, const QString& message, const QUrl& releaseNotes, const QUrl& download);

    QString title() const;
    QString message() const;
    QUrl releaseNotesLink() const { return releaseNotes; }
    QUrl downloadLink() const { return download; }

    void openReleaseNotes();
    // Opens the download link and closes the window.
    void startDownload();

private:
    QLabel* titleLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* notesButton = nullptr;
    QPushButton* downloadButton = nullptr;
    QUrl releaseNotes;
    QUrl download;
};

} // namespace quilvaron::updates
