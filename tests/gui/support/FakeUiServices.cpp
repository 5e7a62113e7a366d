#include "FakeUiServices.h"

QString FakeUiServices::IconName(Icon icon)
{
    switch (icon) {
    case Icon::Warning:
        return QStringLiteral("warning");
    case Icon::Information:
        return QStringLiteral("information");
    case Icon::Question:
        return QStringLiteral("question");
    case Icon::Critical:
        return QStringLiteral("error");
    }
    // Reached only for a value none of the four cases match; it gives an empty icon name.
    return {};
}

void FakeUiServices::ShowMessage(QWidget*, const QString& title, const QString& text, Icon icon)
{
    messages.append(title + u'|' + text + u'|' + IconName(icon));
    // The callback runs before ShowMessage returns, so a test can act while the code under test is
    // still waiting on its box.
    if (onMessage)
        onMessage();
}

bool FakeUiServices::AskYesNo(QWidget*, const QString& title, const QString& text, Icon icon, Answer onEnter)
{
    questions.append(title + u'|' + text + u'|' + IconName(icon));
    // onEnter is only recorded; the reply comes from `answers` alone.
    enterAnswers.append(onEnter);
    return answers.isEmpty() ? false : answers.takeFirst();
}

UiServices::Answer FakeUiServices::AskYesNoCancel(
    QWidget*, const QString& title, const QString& text, Icon icon)
{
    questions.append(title + u'|' + text + u'|' + IconName(icon));
    if (!choices.isEmpty())
        return choices.takeFirst();
    // `choices` is used up first, and only then does `answers` apply, and it never gives Cancel.
    // For example, with choices {Cancel} and answers {true}, the first call returns Cancel and the
    // second Yes.
    return !answers.isEmpty() && answers.takeFirst() ? Answer::Yes : Answer::No;
}

QString FakeUiServices::GetOpenFileName(
    QWidget*, const QString& title, const QString& initialFolder, const QString& filter)
{
    fileDialogs.append(title + u'|' + initialFolder + u'|' + filter);
    // An empty QString is what the code under test sees for a cancelled dialog.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString FakeUiServices::GetExistingDirectory(QWidget*, const QString& title)
{
    folderDialogs.append(title);
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

void FakeUiServices::Open(const QString& target)
{
    opened.append(target);
}

void FakeUiServices::StartProgram(const QString& program)
{
    started.append(program);
}
