// What a user meets in the window beyond its values: lists readable in every state, focus
// shown, hints as written, and a build that converts a document without freezing the window.
#include "app/TLeafwrightForm.h"
#include "ui/PlainTextHint.h"
#include "ui/UiServices.h"

#include <memory>
#include <optional>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include "FakeUiServices.h"

namespace {

void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// How far the farthest colour inside `rect` lies in grey level from the commonest one (the
// background): about 0 when the text can't be told from its background.
int TextContrast(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect.adjusted(1, 1, -1, -1) & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = std::max(contrast, std::abs(qGray(it.key()) - qGray(background)));
    return contrast;
}

// A stand-in for LibreOffice: holds for LEAFWRIGHT_FAKE_HOLD seconds, then writes the text
// file that soffice would, and notes its process id.
const char kFakeSoffice[] = R"(#!/bin/sh
echo $$ > "$(dirname "$0")/soffice.pid"
out=""; doc=""
while [ $# -gt 0 ]; do
  case "$1" in --outdir) out="$2"; shift ;; *) doc="$1" ;; esac
  shift
done
sleep "${LEAFWRIGHT_FAKE_HOLD:-2}"
name=$(basename "$doc"); printf 'abcdefgh\r\n' > "$out/${name%.*}.txt"
)";

} // namespace

class WindowUsabilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TLeafwrightForm> window_;
    FakeUiServices ui_;
    std::optional<ScopedUiServices> installed_;
    QByteArray path_;

    QString App() const { return folder_->path(); }
    template <class T> T* Find(const char* name) const
    {
        T* widget = window_->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }
    void ShowWindow()
    {
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void PrepareDocumentBuild(const QString& document)
    {
        WriteFile(App() + "/page.html", "<html><body>%ARTICLE%<p>%PAGES%</p></body></html>\r\n");
        WriteFile(App() + "/RSS.INI", "<a href=\"%RSSURL%\">feed</a>\r\n");
        Find<QLineEdit>("ProjectName")->setText("Document Site");
        Find<QLineEdit>("ContentFile")->setText(document);
        Find<QLineEdit>("PageTemplate")->setText(App() + "/page.html");
        Find<QLineEdit>("OutputLocation")->setText(App() + "/site");
        Find<QLineEdit>("CharsPerPage")->setText("4");
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        ui_ = FakeUiServices();
        installed_.emplace(ui_);
        window_ = std::make_unique<TLeafwrightForm>(App().toStdString());
        // The fake converter comes first on the search path.
        QDir(App()).mkdir("bin");
        WriteFile(App() + "/bin/soffice", kFakeSoffice, true);
        path_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(App() + "/bin") + ":" + path_);
    }
    void cleanup()
    {
        qputenv("PATH", path_);
        qunsetenv("LEAFWRIGHT_FAKE_HOLD");
        window_.reset();
        installed_.reset();
        folder_.reset();
    }

    // The open list of each drop-down: the chosen, the hovered, a plain and a disabled item
    // all show their text against their background.
    void dropDownListsReadableInEveryState_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("step");
        QTest::newRow("ContentType") << "ContentType" << 0;
        QTest::newRow("PrefixType") << "PrefixType" << 3;
        QTest::newRow("HeaderOnPage") << "HeaderOnPage" << 3;
    }
    void dropDownListsReadableInEveryState()
    {
        QFETCH(QString, combo);
        QFETCH(int, step);
        ShowWindow();
        Find<QTabWidget>("MainPages")->setCurrentIndex(step);
        auto* box = Find<QComboBox>(qPrintable(combo));
        // One more item, disabled, for the disabled state.
        box->addItem("disabled item");
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        QVERIFY(model);
        model->item(box->count() - 1)->setEnabled(false);
        box->setCurrentIndex(0);
        box->showPopup();
        QAbstractItemView* view = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));

        const auto contrastOf = [view](int row) {
            view->scrollTo(view->model()->index(row, 0));
            const QImage image = view->viewport()->grab().toImage();
            return TextContrast(image, view->visualRect(view->model()->index(row, 0)));
        };
        QVERIFY2(contrastOf(0) >= 100, "chosen item");
        QVERIFY2(contrastOf(1) >= 100, "plain item");
        QVERIFY2(contrastOf(box->count() - 1) >= 60, "disabled item");
        // Hovering an item of an open list makes it the list's current item.
        QTest::mouseMove(view->viewport(), view->visualRect(view->model()->index(1, 0)).center());
        view->setCurrentIndex(view->model()->index(1, 0));
        QVERIFY2(contrastOf(1) >= 100, "hovered item");
        box->hidePopup();
    }

    void listsReadableWhenSelected()
    {
        ShowWindow();
        Find<QTabWidget>("MainPages")->setCurrentIndex(1);
        auto* feeds = Find<QListWidget>("FeedsList");
        feeds->addItems({ "https://example.org/a", "https://example.org/b" });
        feeds->setCurrentRow(0);
        feeds->setFocus();
        const QImage image = feeds->viewport()->grab().toImage();
        QVERIFY(TextContrast(image, feeds->visualItemRect(feeds->item(0))) >= 100);
        QVERIFY(TextContrast(image, feeds->visualItemRect(feeds->item(1))) >= 100);
    }

    // Every control that Tab reaches looks different with the keyboard focus.
    void focusIsVisible()
    {
        ShowWindow();
        auto* steps = Find<QTabWidget>("MainPages");
        for (int step = 0; step < steps->count(); ++step) {
            steps->setCurrentIndex(step);
            QWidget* page = steps->widget(step);
            QList<QWidget*> controls;
            for (QWidget* control : page->findChildren<QWidget*>())
                if ((qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control))
                    && control->isVisible() && control->focusPolicy() & Qt::TabFocus)
                    controls.append(control);
            QVERIFY(!controls.isEmpty());
            for (QWidget* control : controls) {
                window_->setFocus();
                const QImage without = control->grab().toImage();
                control->setFocus(Qt::TabFocusReason);
                QVERIFY(control->hasFocus());
                const QImage with = control->grab().toImage();
                QVERIFY2(with != without, qPrintable(control->objectName()));
            }
        }
    }

    // Hints show their text as written, on one line.
    void hintsArePlainText_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::newRow("plain") << "Browse Folders";
        QTest::newRow("a tag") << "Insert New Line (<br>)";
        QTest::newRow("an ampersand") << "Links & Form";
        QTest::newRow("an entity") << "&lt;b&gt; stays";
    }
    void hintsArePlainText()
    {
        QFETCH(QString, hint);
        const QString tip = PlainTextHint(hint);
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText(), hint);
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            QVERIFY2(!button->toolTip().contains(u'<') || button->toolTip().contains("&lt;")
                    || button->toolTip().startsWith("<p"),
                qPrintable(button->toolTip()));
    }

    // A document held 2 s by the converter: the window goes on handling events and painting,
    // the status names the document and the bar shows work going on; the build then ends.
    void conversionKeepsTheWindowAlive()
    {
        ShowWindow();
        WriteFile(App() + "/article.doc", "not really a document");
        PrepareDocumentBuild(App() + "/article.doc");
        int ticks = 0;
        int paints = 0;
        QStringList statusTexts;
        bool busyBar = false;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            window_->update();
            if (auto* status = window_->findChild<QProgressDialog*>("BuildStatus"))
                if (!statusTexts.contains(status->labelText()))
                    statusTexts.append(status->labelText());
            auto* bar = Find<QProgressBar>("PBar");
            busyBar = busyBar || (bar->minimum() == 0 && bar->maximum() == 0);
        });
        struct PaintCounter : QObject {
            int* paints;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*paints;
                return false;
            }
        } counter;
        counter.paints = &paints;
        window_->installEventFilter(&counter);
        ticker.start(100);
        QTest::mouseClick(Find<QPushButton>("btnSaveAndCreatePages"), Qt::LeftButton);
        ticker.stop();
        window_->removeEventFilter(&counter);

        QCOMPARE(
            ui_.messages, QStringList({ "Information|Approximately 3 page(s) were created.|information" }));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY2(paints >= 5, qPrintable(QString::number(paints)));
        QVERIFY(busyBar);
        QVERIFY2(statusTexts.join('\n').contains("Converting \"" + App() + "/article.doc\""),
            qPrintable(statusTexts.join('\n')));
        QCOMPARE(QFile::exists(App() + "/site/index.html"), true);
        QCOMPARE(Find<QPushButton>("btnSaveAndCreatePages")->isEnabled(), true);
    }

    // Cancel during a conversion stops the converter and the build, and says so.
    void cancelStopsTheConversion()
    {
        ShowWindow();
        WriteFile(App() + "/article.doc", "not really a document");
        PrepareDocumentBuild(App() + "/article.doc");
        // The totals are counted from a conversion of their own: let it end first, so that the
        // converter seen below is the build's.
        QTRY_VERIFY_WITH_TIMEOUT(!Find<QLabel>("lblTotalW")->text().startsWith("counting"), 20000);
        QFile::remove(App() + "/bin/soffice.pid");
        qputenv("LEAFWRIGHT_FAKE_HOLD", "60");
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, this, [&] {
            auto* status = window_->findChild<QProgressDialog*>("BuildStatus");
            if (status && status->labelText().startsWith("Converting")
                && QFile::exists(App() + "/bin/soffice.pid")) {
                canceller.stop();
                QTest::mouseClick(status->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        canceller.start(50);
        QTest::mouseClick(Find<QPushButton>("btnSaveAndCreatePages"), Qt::LeftButton);
        canceller.stop();

        QCOMPARE(ui_.messages,
            QStringList({ "Information|The build was cancelled. The site in \"" + App()
                + "/site\" is as it was before the build.|information" }));
        QCOMPARE(Find<QLabel>("lblBuildStatus")->text(), QString("The build was cancelled."));
        QCOMPARE(QFile::exists(App() + "/site"), false);
        QFile pidFile(App() + "/bin/soffice.pid");
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
        QVERIFY(pid > 0);
        // Stopped and reaped: no child of ours, running or not, has that id any more (the id
        // itself may already be another process's on a busy machine).
        QCOMPARE(::waitpid(pid, nullptr, WNOHANG), pid_t(-1));
        QCOMPARE(errno, ECHILD);
        QCOMPARE(Find<QPushButton>("btnSaveAndCreatePages")->isEnabled(), true);
    }

    // The Useful Resources page: where Projects.ini is, the shortcuts, the user's guide from
    // the README, and the version; its web addresses open in the browser.
    void usefulResourcesPageIsFilled()
    {
        ShowWindow();
        Find<QTabWidget>("BigPages")->setCurrentIndex(2);
        auto* text = Find<QTextBrowser>("ResourcesText");
        const QString shown = text->toPlainText();
        for (const QString& expected : { App() + "/Projects.ini", QString("Keyboard shortcuts"),
                 QString("Building a site in four steps"), QString("Leafwright " LEAFWRIGHT_TEST_VERSION) })
            QVERIFY2(shown.contains(expected), qPrintable(expected));
        QVERIFY(!shown.contains("Benchmarks"));
        // Links to pictures beside the README, which are not installed, are plain text; a link
        // to a section scrolls to its heading.
        QVERIFY(!text->toHtml().contains("site-screenshots"));
        QCOMPARE(text->verticalScrollBar()->value(), 0);
        emit text->anchorClicked(QUrl("#search-ready-sites"));
        QVERIFY(text->verticalScrollBar()->value() > 0);
        QVERIFY(text->cursorForPosition(QPoint(5, 5)).block().text().startsWith("Search-ready sites")
            || text->cursorForPosition(QPoint(5, 15)).block().text().startsWith("Search-ready sites"));
        QCOMPARE(ui_.opened, QStringList());
        emit text->anchorClicked(QUrl("https://example.org/help"));
        QCOMPARE(ui_.opened, QStringList({ "https://example.org/help" }));
    }

    // The build names a content file that is not there after the zero-page message; one of
    // several is a warning of its own and the rest build.
    void missingContentFileIsNamed()
    {
        PrepareDocumentBuild(App() + "/none.txt");
        QTest::mouseClick(Find<QPushButton>("btnSaveAndCreatePages"), Qt::LeftButton);
        QCOMPARE(ui_.messages,
            QStringList({ "Warning|The program needs to create at least one page! Your current settings will "
                          "determine it to create no pages.\n"
                + App() + "/none.txt|warning" }));
        QCOMPARE(QFile::exists(App() + "/site/index.html"), false);

        ui_.messages.clear();
        WriteFile(App() + "/text.txt", "abcdefgh\r\n");
        Find<QLineEdit>("ContentFile")->setText(App() + "/text.txt|" + App() + "/none.txt");
        QTest::mouseClick(Find<QPushButton>("btnSaveAndCreatePages"), Qt::LeftButton);
        QCOMPARE(ui_.messages,
            QStringList({ "Warning|The content file \"" + App() + "/none.txt\" does not exist.|warning",
                "Information|Approximately 3 page(s) were created.|information" }));
    }
};

QTEST_MAIN(WindowUsabilityTest)
#include "WindowUsabilityTest.moc"
