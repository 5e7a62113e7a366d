/*
 * Implements UiServices on the real desktop: boxes and file dialogs run modally through exec and
 * return once the user answers, and secret reads and writes wait in a local event loop for the
 * keychain job to finish.
 */
#pragma once

#include "ui/UiServices.h"

// The desktop's answers: QMessageBox, QFileDialog, QDesktopServices, QProcess for a
// program file, and QtKeychain for secrets.
class DesktopUiServices : public UiServices {
public:
    void ShowMessage(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
    bool AskYesNo(
        QWidget* parent, const QString& title, const QString& text, Icon icon, Answer onEnter) override;
    Answer AskYesNoCancel(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
    QString GetOpenFileName(
        QWidget* parent, const QString& title, const QString& initialFolder, const QString& filter) override;
    QString GetExistingDirectory(QWidget* parent, const QString& title) override;
    void Open(const QString& target) override;
    // Starts an executable file directly, in its own folder; any other text goes to Open.
    void StartProgram(const QString& program) override;
    QString ReadSecret(const QString& key) override;
    bool WriteSecret(const QString& key, const QString& secret) override;
};
