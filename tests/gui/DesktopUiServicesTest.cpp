// The desktop's own file and folder dialogs, driven from inside their loops.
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

private slots:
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
