// The window on a real X server with a window manager (run by run-with-window-manager.sh): real
// message boxes, real activation and focus, keys and clicks through the X server (xdotool). The
// offscreen platform the other window tests use has none of these, and the faults of this area
// (a box that is not the active window, a status box left over a result, keys lost while the
// web engine starts) show only here.

#include <memory>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <Qsci/qsciscintilla.h>

#include "app/TLeafwrightForm.h"
#include "dialogs/THTMLEditForm.h"
#include "ui/DesktopUiServices.h"
#include "ui/TWebPreview.h"

namespace {

// Runs xdotool with `arguments` and waits for it; false when it failed.
bool Xdo(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A real click in the middle of `widget`, through the X server.
bool RealClick(QWidget* widget, QPoint at = {})
{
    const QPoint global = widget->mapToGlobal(at.isNull() ? widget->rect().center() : at);
    return Xdo(
        { "mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1" });
}

QMessageBox* VisibleBox()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    return nullptr;
}

QProgressDialog* VisibleStatusBox()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* status = qobject_cast<QProgressDialog*>(top); status && status->isVisible())
            return status;
    return nullptr;
}

// Answers the message boxes that come up while an action runs inside event loops of its own:
// a box that is the active window is recorded and closed by Enter on the real keyboard. A box
// that is not active within 10 s, or that Enter does not close within 10 s, is recorded as a
// fault and closed (with any status box), so the test goes on and never hangs.
class BoxAnswerer : public QObject {
public:
    QStringList answered; // the texts of the boxes Enter closed, in order
    QStringList faults;

    BoxAnswerer()
    {
        connect(&tick_, &QTimer::timeout, this, &BoxAnswerer::Look);
        tick_.start(50);
    }

private:
    void Look()
    {
        QMessageBox* box = VisibleBox();
        if (!box) {
            current_ = nullptr;
            return;
        }
        if (box != current_) {
            current_ = box;
            pressed_ = false;
            since_.start();
        }
        if (!pressed_ && QApplication::activeWindow() == box) {
            answered.append(box->text());
            pressed_ = Xdo({ "key", "--clearmodifiers", "Return" });
            since_.start();
        } else if (since_.elapsed() > 10000) {
            faults.append(QStringLiteral("%1 \"%2\" (active: %3)")
                              .arg(pressed_ ? "Enter did not close" : "not the active window", box->text(),
                                  QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle()
                                                               : QStringLiteral("none")));
            if (QProgressDialog* status = VisibleStatusBox())
                status->cancel();
            box->reject();
            current_ = nullptr;
        }
    }

    QTimer tick_;
    QPointer<QMessageBox> current_;
    bool pressed_ = false;
    QElapsedTimer since_;
};

} // namespace

class DesktopWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TLeafwrightForm> window_;
    DesktopUiServices desktop_;
    std::optional<ScopedUiServices> installed_;

    QString App() const { return folder_->path(); }
    template <class Widget> Widget* Find(const char* name)
    {
        auto* widget = window_->findChild<Widget*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget named %s", name);
        return widget;
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void PrepareBuild(const QByteArray& article, const QString& charsPerPage)
    {
        WriteFile(App() + "/article.txt", article);
        WriteFile(App() + "/page.html", "<html><body>%ARTICLE%<p>%PAGES%</p></body></html>\r\n");
        WriteFile(App() + "/RSS.INI", "<a href=\"%RSSURL%\">feed</a>\r\n");
        Edit("ProjectName")->setText("Desktop Site");
        Edit("ContentFile")->setText(App() + "/article.txt");
        Edit("PageTemplate")->setText(App() + "/page.html");
        Edit("OutputLocation")->setText(App() + "/site");
        Edit("CharsPerPage")->setText(charsPerPage);
        Edit("Prefix")->setText("page");
        Find<QTabWidget>("MainPages")->setCurrentIndex(3);
    }

    // Clicks "Build All Pages Now >>" for real and answers the boxes until the build is over.
    QStringList BuildAnswering()
    {
        BoxAnswerer answerer;
        auto* build = Find<QPushButton>("btnSaveAndCreatePages");
        if (!RealClick(build))
            qWarning("xdotool failed");
        // The build's loops run inside the click; this waits until they have all ended.
        QTest::qWait(200);
        const bool over = QTest::qWaitFor([&] { return build->isEnabled() && !VisibleBox(); }, 60000);
        for (const QString& fault : answerer.faults)
            qWarning("%s", qPrintable(fault));
        if (!over || !answerer.faults.isEmpty())
            return { QStringLiteral("fault") };
        // No status box outlives its build.
        if (VisibleStatusBox())
            return { QStringLiteral("status box left") };
        return answerer.answered;
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        installed_.emplace(desktop_);
        window_ = std::make_unique<TLeafwrightForm>(std::filesystem::path(App().toStdString()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get(), 20000));
    }
    void cleanup()
    {
        window_.reset();
        installed_.reset();
        folder_.reset();
    }

    // First, while no web engine has started in this process: the editor's first keys start it.
    void htmlEditorKeepsEveryKeyFromAFreshStart()
    {
        Find<QTabWidget>("MainPages")->setCurrentIndex(2);
        QString typed;
        QProcess typist;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* editor = qobject_cast<THTMLEditForm*>(QApplication::activeWindow());
            if (!editor)
                return;
            auto* memo = editor->findChild<QsciScintilla*>("HTMLMemo");
            if (typist.state() == QProcess::NotRunning && typist.exitCode() == 0 && typist.program().isEmpty()
                && memo->hasFocus()) {
                typist.start(QStringLiteral("xdotool"), { "type", "--delay", "30", "Hello world from me" });
            } else if (!typist.program().isEmpty() && typist.state() == QProcess::NotRunning) {
                watch.stop();
                // The last keys reach the editor, and the preview catches up, before it closes.
                QTest::qWait(500);
                typed = memo->text();
                editor->reject();
            }
        });
        watch.start(50);
        QVERIFY(RealClick(Find<QPushButton>("btnHTMLEditor")));
        QVERIFY(QTest::qWaitFor([&] { return !watch.isActive(); }, 60000));
        QCOMPARE(typed, QStringLiteral("Hello world from me"));
    }

    void smallBuildEndsWithTheResultActiveAndClosedByEnter()
    {
        PrepareBuild("abcdefgh\r\n", "4");
        QCOMPARE(BuildAnswering(), QStringList { "Approximately 3 page(s) were created." });
        QVERIFY(QFile::exists(App() + "/site/index.html"));
    }

    void windows1252FileIsBuiltAndItsNoticeClosedByEnter()
    {
        QByteArray latin;
        for (int i = 0; i < 50; ++i)
            latin += "Caf\xE9 cr\xE8me et g\xE2teau. ";
        PrepareBuild(latin + "\r\n", "300");
        const QStringList boxes = BuildAnswering();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[0].contains("not UTF-8, read as Windows-1252"), qPrintable(boxes[0]));
        QVERIFY2(boxes[1].startsWith("Approximately "), qPrintable(boxes[1]));
        int pages = 0;
        for (const QFileInfo& file : QDir(App() + "/site").entryInfoList({ "*.html" }, QDir::Files)) {
            QFile page(file.filePath());
            QVERIFY(page.open(QIODevice::ReadOnly));
            pages += page.readAll().contains("Caf\xC3\xA9 cr\xC3\xA8me") ? 1 : 0;
        }
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    }

    void checkWarningIsActiveAndClosedByEnter()
    {
        PrepareBuild("abcdefgh\r\n", "abc");
        QCOMPARE(
            BuildAnswering(), QStringList { "Please enter a valid number of characters/words per page!" });
        QVERIFY(!QFile::exists(App() + "/site/index.html"));
    }

    void removeSelectedFeedRemovesOnlyIt()
    {
        Find<QTabWidget>("MainPages")->setCurrentIndex(1);
        auto* feeds = Find<QListWidget>("FeedsList");
        feeds->addItems({ "http://one.example/rss", "http://two.example/rss", "http://three.example/rss" });
        QTest::qWait(100);
        QVERIFY(RealClick(feeds->viewport(), feeds->visualItemRect(feeds->item(1)).center()));
        QVERIFY(QTest::qWaitFor([&] { return feeds->currentRow() == 1; }, 5000));
        QVERIFY(RealClick(Find<QToolButton>("btnClearFeeds")));
        QVERIFY(QTest::qWaitFor([&] { return feeds->count() == 2; }, 5000));
        QCOMPARE(feeds->item(0)->text(), QStringLiteral("http://one.example/rss"));
        QCOMPARE(feeds->item(1)->text(), QStringLiteral("http://three.example/rss"));
    }

    // A word-processor document is counted from the text a build converts it to, not its bytes.
    void documentTotalsCountItsText()
    {
        QFile::copy(QStringLiteral(LEAFWRIGHT_TEST_DATA "/content/report.docx"), App() + "/report.docx");
        Edit("ContentFile")->setText(App() + "/report.docx");
        auto* words = Find<QLabel>("lblTotalW");
        auto* characters = Find<QLabel>("lblTotalC");
        QVERIFY2(words->text().startsWith("counting"), qPrintable(words->text()));
        QVERIFY(QTest::qWaitFor([&] { return !words->text().startsWith("counting"); }, 60000));
        QCOMPARE(words->text(), QStringLiteral("8 total words"));
        QCOMPARE(characters->text(), QStringLiteral("53 total characters"));
    }
};

int main(int argc, char** argv)
{
    TWebPreview::PrepareApplication();
    QApplication app(argc, argv);
    TWebPreview::setModuleFolder(QStringLiteral(LEAFWRIGHT_WEB_PREVIEW_DIR));
    DesktopWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DesktopWindowTest.moc"
