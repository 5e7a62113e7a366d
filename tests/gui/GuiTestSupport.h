#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "ui/UiServices.h"

// Answers file dialogs with a prepared name and records every box and dialog asked for.
class RecordingUiServices : public UiServices {
public:
    QString nextFileName;
    QStringList fileDialogs; // "title|initial folder|filter"
    QStringList messages; // "title|text"

    void ShowMessage(QWidget*, const QString& title, const QString& text, Icon) override
    {
        messages.append(title + "|" + text);
    }
    bool AskYesNo(QWidget*, const QString&, const QString&, Icon) override { return false; }
    QString GetOpenFileName(
        QWidget*, const QString& title, const QString& folder, const QString& filter) override
    {
        fileDialogs.append(title + "|" + folder + "|" + filter);
        return nextFileName;
    }
    QString GetExistingDirectory(QWidget*, const QString&) override { return {}; }
    void Open(const QString&) override { }
};

inline void Click(QWidget& form, const char* name)
{
    auto* button = form.findChild<QAbstractButton*>(name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs the dialog modally and clicks `button` from inside its loop; -1 if it stayed open.
inline int ExecClicking(QDialog& dialog, const char* button)
{
    QTimer::singleShot(0, &dialog, [&dialog, button] { Click(dialog, button); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
    guard.start(10000);
    return dialog.exec();
}
