// The desktop's own boxes and file and folder dialogs, driven from inside their loops.
#include "ui/DesktopUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

class DesktopUiServicesTest : public QObject {
    Q_OBJECT

    // Opens a dialog through `open`, and from inside its loop notes its size, gives it
    // `resizeTo` and cancels it.
    template <class Open> QSize SizeWhenOpened(const QSize& resizeTo, Open open)
    {
        QSize seen;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = dialog->size();
            dialog->resize(resizeTo);
            dialog->reject();
        });
        open();
        return seen;
    }

    // Asks through `ask` and presses `key` on the box from inside its loop.
    template <class Ask> void PressOnBox(Qt::Key key, Ask ask)
    {
        QTimer::singleShot(0, this, [key] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, key);
        });
        ask();
    }

private slots:
    // Enter gives the answer that loses nothing; Escape never says Yes.
    void questionsHaveTheSafeAnswerOnEnter()
    {
        DesktopUiServices desktop;
        using Answer = UiServices::Answer;
        const auto yesNo = [&desktop](Answer onEnter) {
            return desktop.AskYesNo(
                nullptr, "Confirm Delete", "Delete?", UiServices::Icon::Question, onEnter);
        };
        bool yes = true;
        PressOnBox(Qt::Key_Return, [&] { yes = yesNo(Answer::No); });
        QCOMPARE(yes, false);
        PressOnBox(Qt::Key_Return, [&] { yes = yesNo(Answer::Yes); });
        QCOMPARE(yes, true);
        PressOnBox(Qt::Key_Escape, [&] { yes = yesNo(Answer::Yes); });
        QCOMPARE(yes, false);
        Answer answer = Answer::No;
        const auto threeWay = [&] {
            answer = desktop.AskYesNoCancel(nullptr, "Save Changes", "Save?", UiServices::Icon::Question);
        };
        PressOnBox(Qt::Key_Return, threeWay);
        QCOMPARE(answer, Answer::Yes);
        PressOnBox(Qt::Key_Escape, threeWay);
        QCOMPARE(answer, Answer::Cancel);
    }

    // File and folder dialogs open large enough for their columns, then at the size the user
    // last left one.
    void fileDialogsRememberTheirSize()
    {
        DesktopUiServices desktop;
        const auto openFile = [&desktop] {
            QCOMPARE(desktop.GetOpenFileName(nullptr, "Open", QDir::tempPath(), "All files (*)"), QString());
        };
        const auto openFolder
            = [&desktop] { QCOMPARE(desktop.GetExistingDirectory(nullptr, "Select Folder"), QString()); };
        const QSize first = SizeWhenOpened(QSize(900, 610), openFile);
        QVERIFY2(first.width() >= 800 && first.height() >= 500,
            qPrintable(QString("%1x%2").arg(first.width()).arg(first.height())));
        QCOMPARE(SizeWhenOpened(QSize(840, 560), openFolder), QSize(900, 610));
        QCOMPARE(SizeWhenOpened(QSize(900, 610), openFile), QSize(840, 560));
    }
};

QTEST_MAIN(DesktopUiServicesTest)
#include "DesktopUiServicesTest.moc"
