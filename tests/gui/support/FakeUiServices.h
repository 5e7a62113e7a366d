#pragma once

#include <functional>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "ui/UiServices.h"

// The GUI tests' desktop: answers every box and dialog from prepared answers and records what
// was shown, asked, opened or started. Install it for a test with ScopedUiServices.
class FakeUiServices : public UiServices {
public:
    QStringList messages; // "title|text|icon"
    QStringList questions; // "title|text|icon"
    QList<bool> answers; // for the questions, in order; No when none is left
    QList<Answer> choices; // for the three-way questions, in order; then `answers` as Yes or No
    QList<Answer> enterAnswers; // the button Enter would press, for each Yes/No question asked
    QStringList fileDialogs; // "title|initial folder|filter"
    QStringList fileAnswers; // for the file dialogs, in order; cancelled when none is left
    QStringList folderDialogs; // titles
    QStringList folderAnswers; // for the folder dialogs, in order; cancelled when none is left
    QStringList opened;
    QStringList started;
    std::function<void()> onMessage; // runs while a box is showing
    QMap<QString, QString> secrets; // the secret store

    // "warning", "information", "question" or "error".
    static QString IconName(Icon icon);

    void ShowMessage(QWidget*, const QString& title, const QString& text, Icon icon) override;
    bool AskYesNo(QWidget*, const QString& title, const QString& text, Icon icon, Answer onEnter) override;
    Answer AskYesNoCancel(QWidget*, const QString& title, const QString& text, Icon icon) override;
    QString GetOpenFileName(
        QWidget*, const QString& title, const QString& initialFolder, const QString& filter) override;
    QString GetExistingDirectory(QWidget*, const QString& title) override;
    void Open(const QString& target) override;
    void StartProgram(const QString& program) override;
    QString ReadSecret(const QString& key) override { return secrets.value(key); }
    bool WriteSecret(const QString& key, const QString& secret) override
    {
        secrets.insert(key, secret);
        return true;
    }
};
