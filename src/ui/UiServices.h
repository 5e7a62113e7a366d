#pragma once

#include <QString>

class QWidget;

// Everything the window and the dialogs ask of the desktop: message boxes, file and folder
// dialogs, and opening a target with the desktop's opener. No other code calls QMessageBox,
// QFileDialog::get* or QDesktopServices directly, so tests replace this one object and answer.
class UiServices {
public:
    enum class Icon { Warning, Information, Question, Critical };
    enum class Answer { Yes, No, Cancel };

    virtual ~UiServices() = default;

    // A box with one OK button.
    virtual void ShowMessage(QWidget* parent, const QString& title, const QString& text, Icon icon) = 0;
    // A box with Yes and No; true only for Yes. `onEnter` (Yes or No) is the button Enter
    // presses: the answer that loses nothing.
    virtual bool AskYesNo(
        QWidget* parent, const QString& title, const QString& text, Icon icon, Answer onEnter)
        = 0;
    // A box with Yes, No and Cancel: Enter presses Yes; Escape and closing the box give Cancel.
    virtual Answer AskYesNoCancel(QWidget* parent, const QString& title, const QString& text, Icon icon)
    {
        return AskYesNo(parent, title, text, icon, Answer::Yes) ? Answer::Yes : Answer::No;
    }
    // A file-open dialog; `filter` in Qt's form ("HTML documents (*.htm *.html)").
    // The chosen file's full path, or an empty text when cancelled.
    virtual QString GetOpenFileName(
        QWidget* parent, const QString& title, const QString& initialFolder, const QString& filter)
        = 0;
    // A folder dialog; the chosen folder's full path, or an empty text when cancelled.
    virtual QString GetExistingDirectory(QWidget* parent, const QString& title) = 0;
    // Opens a folder, file or web address with the desktop, or starts a program file.
    // The result is not examined; nothing of our own is shown.
    virtual void Open(const QString& target) = 0;
    // Starts a program file without arguments, never through a shell; a file that is not an
    // executable program is handed to Open instead. Only the program's own tool ("FTP.exe")
    // is started this way, so no text typed by the user can run a program.
    virtual void StartProgram(const QString& program) { Open(program); }

    // The desktop's secret store (QtKeychain: the Secret Service, KWallet): the secret kept
    // under `key`, or an empty text when there is none or no store can be reached.
    virtual QString ReadSecret(const QString& /*key*/) { return {}; }
    // Keeps `secret` under `key`; false when no store could keep it. Secrets go nowhere else.
    virtual bool WriteSecret(const QString& /*key*/, const QString& /*secret*/) { return false; }

    // The services installed now. The program installs the desktop's at start-up and tests
    // their own; asking before anything is installed is a programming error and ends the
    // program with a message saying so.
    static UiServices& instance();
    // Installs `services` (not owned; nullptr for none) and gives back the one it replaces.
    static UiServices* setInstance(UiServices* services);
};

// Installs a UiServices for the life of this object and puts back the one it replaced.
class ScopedUiServices {
public:
    explicit ScopedUiServices(UiServices& services)
        : previous_(UiServices::setInstance(&services))
    {
    }
    ~ScopedUiServices() { UiServices::setInstance(previous_); }
    ScopedUiServices(const ScopedUiServices&) = delete;
    ScopedUiServices& operator=(const ScopedUiServices&) = delete;

private:
    UiServices* previous_;
};
