/*
 * Holds helpers for the GUI tests: clicking named buttons, reading the text a web preview shows,
 * and running a dialog modally with a scripted click. A namespace-scope initializer prepares the
 * preview engine during static initialization, before any QApplication exists. Waits poll through
 * QTest::qWait, so events and the engine's callbacks keep running, and each wait is bounded.
 */
#include "GuiTestSupport.h"

#include <functional>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include "base/PrivateModule.h"
#include "ui/TWebPreview.h"
#include "ui/WebPreviewEngine.h"

void Click(QWidget& form, const char* name)
{
    auto* button = form.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!button) {
        // qFail only records the failure, and the return keeps mouseClick from getting a null
        // button.
        QTest::qFail(qPrintable(QStringLiteral("no button named %1").arg(QString::fromLatin1(name))),
            __FILE__, __LINE__);
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

namespace {

// Before any test makes its QApplication: the previews' engine needs shared OpenGL contexts
// and, as root, its sandbox off; it and the network module are looked for in the build's program
// folder.
const bool previewsPrepared = [] {
    TWebPreview::PrepareApplication();
    TWebPreview::setModuleFolder(QStringLiteral(LEAFWRIGHT_WEB_PREVIEW_DIR));
    leafwright::SetModuleFolder(LEAFWRIGHT_WEB_PREVIEW_DIR);
    return true;
}();

bool WaitFor(const std::function<bool()>& done)
{
    // The wait polls every 20 ms for up to 60 s. The last call to done() counts a condition that
    // became true right at the deadline.
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(20);
    return done();
}

} // namespace

QString PreviewPageText(TWebPreview& preview)
{
    WebPreviewEngine* engine = preview.engine();
    if (!engine)
        return {};
    if (!WaitFor([engine] { return engine->loaded(); })) {
        QTest::qFail("the preview did not load its page", __FILE__, __LINE__);
        return {};
    }
    QString text;
    bool got = false;
    // The callback may run later from the event loop, and `got` tells the wait when it has.
    engine->PageText([&](const QString& shown) {
        text = shown;
        got = true;
    });
    if (!WaitFor([&got] { return got; }))
        QTest::qFail("the preview did not give its text", __FILE__, __LINE__);
    return text;
}

int ExecClicking(QDialog& dialog, const char* button)
{
    // A zero timer fires only once exec() has started its loop, so the click happens inside the
    // modal loop.
    QTimer::singleShot(0, &dialog, [&dialog, button] { Click(dialog, button); });
    QTimer guard;
    guard.setSingleShot(true);
    // If the click doesn't close the dialog, the guard ends it with -1 after 10 s. Being local, it
    // is gone once exec() returns.
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
    guard.start(10000);
    return dialog.exec();
}
