#include "app/TRssFeedsStep.h"
#include "dialogs/TFeedPreviewForm.h"
#include "ui/UiServices.h"

#include "FakeUiServices.h"
#include "GuiTestSupport.h"

#include <QLineEdit>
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
};

QTEST_MAIN(FeedPreviewTest)
#include "FeedPreviewTest.moc"
