#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QTest>
#include <QTimer>

void Click(QWidget& form, const char* name)
{
    auto* button = form.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button) {
        QTest::qFail(qPrintable(QStringLiteral("no button named %1").arg(QString::fromLatin1(name))),
            __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

int ExecClicking(QDialog& dialog, const char* button)
{
    QTimer::singleShot(0, &dialog, [&dialog, button] { Click(dialog, button); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
    guard.start(10000);
    return dialog.exec();
}
