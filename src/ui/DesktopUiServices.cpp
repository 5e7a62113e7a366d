#include "ui/DesktopUiServices.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QSize>
#include <QTreeView>
#include <QUrl>
#include <qt6keychain/keychain.h>

namespace {

QMessageBox::Icon BoxIcon(UiServices::Icon icon)
{
    switch (icon) {
    case UiServices::Icon::Warning:
        return QMessageBox::Warning;
    case UiServices::Icon::Information:
        return QMessageBox::Information;
    case UiServices::Icon::Question:
        return QMessageBox::Question;
    case UiServices::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// An existing path opens as a file or folder; a text with a scheme ("https://...") as that
// address; anything else as the desktop reads a typed address ("www.example.com/feed").
QUrl TargetUrl(const QString& target)
{
    if (QFileInfo::exists(target))
        return QUrl::fromLocalFile(target);
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromUserInput(target);
}

// File and folder dialogs open at this size the first time, wide enough for the size, type and
// date columns; later openings take the size the user last gave one.
QSize rememberedDialogSize(820, 520);

// Runs a file or folder dialog at the remembered size in its detail view, and remembers the
// size it was left at. The chosen path, or an empty text when cancelled.
QString RunFileDialog(QFileDialog& dialog)
{
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(rememberedDialogSize);
    // Once a folder is read, the size, type and date columns take the width of what they show.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] {
            if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
                for (int column = 1; column < tree->header()->count(); ++column)
                    tree->resizeColumnToContents(column);
        });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    rememberedDialogSize = dialog.size();
    if (!accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void DesktopUiServices::ShowMessage(QWidget* parent, const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(BoxIcon(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool DesktopUiServices::AskYesNo(
    QWidget* parent, const QString& title, const QString& text, Icon icon, Answer onEnter)
{
    QMessageBox box(BoxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(onEnter == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

UiServices::Answer DesktopUiServices::AskYesNoCancel(
    QWidget* parent, const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(
        BoxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

QString DesktopUiServices::GetOpenFileName(
    QWidget* parent, const QString& title, const QString& initialFolder, const QString& filter)
{
    // A fresh dialog each time, so no call inherits another's filter or folder.
    QFileDialog dialog(parent, title, initialFolder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Hidden files are listed; patterns match in any letter case, so "*.gif" finds "LOGO.GIF".
    dialog.setFilter((dialog.filter() | QDir::Hidden) & ~QDir::CaseSensitive);
    return RunFileDialog(dialog);
}

QString DesktopUiServices::GetExistingDirectory(QWidget* parent, const QString& title)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunFileDialog(dialog);
}

void DesktopUiServices::Open(const QString& target)
{
    QDesktopServices::openUrl(TargetUrl(target));
}

void DesktopUiServices::StartProgram(const QString& program)
{
    const QFileInfo info(program);
    if (info.isFile() && info.isExecutable())
        QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
    else
        Open(program);
}

namespace {

// QtKeychain's jobs finish in the event loop; the dialogs that ask wait for them.
void RunJob(QKeychain::Job& job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    loop.exec();
}

const QString kSecretService = QStringLiteral("Leafwright");

} // namespace

QString DesktopUiServices::ReadSecret(const QString& key)
{
    QKeychain::ReadPasswordJob job(kSecretService);
    job.setKey(key);
    RunJob(job);
    return job.error() == QKeychain::NoError ? job.textData() : QString();
}

bool DesktopUiServices::WriteSecret(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(kSecretService);
    job.setKey(key);
    job.setTextData(secret);
    RunJob(job);
    return job.error() == QKeychain::NoError;
}
