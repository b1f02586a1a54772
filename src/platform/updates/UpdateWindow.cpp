/*
 * Builds a window that shows the outcome of an update check, with buttons for the release notes
 * and the download. showResult fills it and stores the two links that the button handlers open
 * later through the shared workspace. It can be called again on an open window to replace what is
 * shown.
 */
#include "UpdateWindow.h"

#include "appkit/NSURL.h"
#include "appkit/NSWorkspace.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quilvaron::updates {
namespace {

void openLink(const QUrl& url)
{
    if (!url.isEmpty())
        appkit::NSWorkspace::sharedWorkspace()->openURL(std::make_shared<appkit::NSURL>(url));
}

} // namespace

UpdateWindow::UpdateWindow()
{
    // Closing also deletes the window, so it must be made with new, and plain pointers to it must
    // not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Software Update"));
    titleLabel = new QLabel(this);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    messageLabel = new QLabel(this);
    messageLabel->setWordWrap(true);
    // Both labels take plain text, so tags in a title or message appear as typed instead of being
    // rendered.
    messageLabel->setTextFormat(Qt::PlainText);
    titleLabel->setTextFormat(Qt::PlainText);

    notesButton = new QPushButton(QStringLiteral("Release Notes"), this);
    downloadButton = new QPushButton(QStringLiteral("Download"), this);
    auto* closeButton = new QPushButton(QStringLiteral("OK"), this);
    connect(notesButton, &QPushButton::clicked, this, &UpdateWindow::openReleaseNotes);
    connect(downloadButton, &QPushButton::clicked, this, &UpdateWindow::startDownload);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(notesButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    buttons->addWidget(downloadButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    layout->addLayout(buttons);
}

void UpdateWindow::showResult(const QString& title, const QString& message, const QUrl& notes, const QUrl& link)
{
    titleLabel->setText(title);
    messageLabel->setText(message);
    releaseNotes = notes;
    download = link;
    // A button without a link is hidden, and Download is the default button only when it has one.
    notesButton->setVisible(!notes.isEmpty());
    downloadButton->setVisible(!link.isEmpty());
    downloadButton->setDefault(!link.isEmpty());
    show();
    // Brings a window that was already open to the front, which show alone does not do.
    raise();
}

QString UpdateWindow::title() const
{
    return titleLabel->text();
}

QString UpdateWindow::message() const
{
    return messageLabel->text();
}

void UpdateWindow::openReleaseNotes()
{
    openLink(releaseNotes);
}

void UpdateWindow::startDownload()
{
    // The link is opened first, since closing sets off the deletion of the window that holds it.
    openLink(download);
    close();
}

} // namespace quilvaron::updates
