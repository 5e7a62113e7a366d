#include "app/TLeafwrightForm.h"
#include "app/TRssFeedsStep.h"
#include "dialogs/TFeedPreviewForm.h"
#include "ui/UiServices.h"

#include "FakeUiServices.h"
#include "GuiTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

// The feed preview of step 2 against tests/feed_server.py on 127.0.0.1.
class FeedPreviewTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QProcess server_;
    QString base_;
    FakeUiServices ui_;

    // Types `address`, clicks the preview button and waits for the result.
    TFeedPreviewForm* Preview(TRssFeedsStep& step, const QString& address)
    {
        step.findChild<QLineEdit*>("RSSURL")->setText(address);
        Click(step, "btnPreviewRSS");
        auto* preview = step.findChild<TFeedPreviewForm*>("FeedPreviewForm");
        if (preview && !QTest::qWaitFor([preview] { return !preview->IsReading(); }, 15000))
            return nullptr;
        return preview;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        qputenv("XDG_CACHE_HOME", (folder_.path() + "/cache").toUtf8());
        const QString tests = QStringLiteral(LEAFWRIGHT_TEST_DATA "/..");
        server_.start("python3", { tests + "/feed_server.py", tests + "/data/feeds" });
        QVERIFY(server_.waitForReadyRead(10000));
        base_ = "http://127.0.0.1:" + QString::fromLatin1(server_.readLine()).trimmed();
    }

    void cleanupTestCase()
    {
        server_.kill();
        server_.waitForFinished();
    }

    void showsTheItemsEscaped()
    {
        const ScopedUiServices scoped(ui_);
        TRssFeedsStep step(folder_.path().toStdString());
        TFeedPreviewForm* preview = Preview(step, " " + base_ + "/feeds/rss2.xml ");
        QVERIFY(preview);
        QCOMPARE(preview->isVisible(), true);
        const QString text = preview->findChild<QTextBrowser*>("FeedItemsView")->toPlainText();
        QVERIFY2(text.startsWith("Latest from 127.0.0.1\n"), qPrintable(text));
        // Markup in a title is shown as text, and a javascript: link is no link.
        QVERIFY2(text.contains("<b>Bold</b> & <script>alert(1)</script> 15 Dec 2026"), qPrintable(text));
        QVERIFY2(text.contains("Script link"), qPrintable(text));
        QVERIFY(!preview->ShownHtml().contains("javascript:"));
        QVERIFY(preview->ShownHtml().contains(base_ + "/news/relative.html"));

        Click(*preview, "btnOpenFeed");
        QCOMPARE(ui_.opened, QStringList({ base_ + "/feeds/rss2.xml" }));
        ui_.opened.clear();

        // A feed that fails: the same warning a build gives.
        Preview(step, base_ + "/missing");
        const QString failed = preview->findChild<QTextBrowser*>("FeedItemsView")->toPlainText();
        QVERIFY2(failed.contains("Feed \"" + base_ + "/missing\": the server answered HTTP 404"),
            qPrintable(failed));
        QCOMPARE(ui_.messages, QStringList());
    }

    // A build in the window reads the feeds too: a feed that fails is a line in the status, not
    // a box that stops the build, and the pages hold the items of the feed that was read.
    void windowBuildShowsFeedWarningsInItsStatus()
    {
        const ScopedUiServices scoped(ui_);
        ui_.messages.clear();
        const QString app = folder_.path() + "/app";
        QVERIFY(QDir().mkpath(app));
        auto write = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(app + "/RSS.INI", "<div>%RSSITEMS:2%</div>\r\n");
        write(app + "/article.txt", "abcdefgh\r\n");
        write(app + "/page.html", "%RSS%%ARTICLE%\r\n");
        TLeafwrightForm window(app.toStdString());
        window.findChild<QLineEdit*>("ProjectName")->setText("Feeds");
        window.findChild<QLineEdit*>("ContentFile")->setText(app + "/article.txt");
        window.findChild<QLineEdit*>("PageTemplate")->setText(app + "/page.html");
        window.findChild<QLineEdit*>("OutputLocation")->setText(app + "/site");
        window.findChild<QLineEdit*>("CharsPerPage")->setText("100");
        window.findChild<QComboBox*>("PrefixType")->setCurrentIndex(1);
        window.findChild<QLineEdit*>("Prefix")->setText("page");
        window.findChild<QListWidget*>("FeedsList")
            ->addItems({ base_ + "/feeds/atom.xml", base_ + "/missing" });
        Click(window, "btnSaveAndCreatePages");

        QCOMPARE(
            ui_.messages, QStringList({ "Information|Approximately 1 page(s) were created.|information" }));
        auto* status = window.findChild<QLabel*>("lblBuildStatus");
        // The tooltip is markup: the address and the reason are escaped in it.
        QCOMPARE(status->toolTip(),
            "<p>Feed &quot;" + base_
                + "/missing&quot;: the server answered HTTP 404; its box shows the heading link only.</p>");
        QVERIFY2(status->text().startsWith("Feed \"" + base_ + "/missing\""), qPrintable(status->text()));
        QFile page(app + "/site/page1.html");
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(page.readAll().contains("Sowing under glass</a>"));
    }
};

QTEST_MAIN(FeedPreviewTest)
#include "FeedPreviewTest.moc"
