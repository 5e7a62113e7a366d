/*
 * Checks that the Qt window and the leafwright-cli program agree on one temporary app folder. init
 * gives each test a fresh folder, a fresh FakeUiServices installed through ScopedUiServices, and a
 * window built on that folder; cleanup tears these down in reverse. One test fills every project
 * field in the window, builds the same project with the command line, and compares the `show`
 * output in text and JSON. It then reloads the window and checks that it reads back what the
 * command line wrote. The other tests pin the geometry, defaults and Start Over behaviour of the
 * one-page box and the site address row.
 */
#include "app/TLeafwrightForm.h"
#include "ui/UiServices.h"

#include "FakeUiServices.h"

#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

// The window and leafwright-cli on one app folder: a project made by the command line holds
// exactly what the window saves for the same values, and the window shows the site address.
class ProjectScriptingTest : public QObject {
    Q_OBJECT

private:
    // A new temporary directory for each test; App returns its path, which both the window and the
    // command line use as the app folder.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TLeafwrightForm> window_;
    FakeUiServices ui_;
    // Held in an optional so it can be emplaced only after ui_ has been reset, and reset before
    // ui_ is reused.
    std::optional<ScopedUiServices> installed_;

    QString App() const { return folder_->path(); }
    // Looks up any descendant of the window by object name; a missing control calls qFatal, which
    // stops the whole run rather than failing a single test.
    template <class T> T* Find(const char* name) const
    {
        T* widget = window_->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QPlainTextEdit* Memo(const char* name) const { return Find<QPlainTextEdit>(name); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
    // The named control must be a QAbstractButton, or Find returns null for the cast type and
    // aborts.
    void Click(const char* name) const { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }

    // Runs leafwright-cli on the app folder; its standard output, or a failure naming the call.
    QByteArray Cli(const QStringList& args, int expectedExit = 0) const
    {
        QProcess cli;
        cli.start(QStringLiteral(LEAFWRIGHT_CLI), QStringList { "--app-folder", App() } + args);
        // Waits at most 30 seconds; a hang aborts the run instead of returning partial output.
        if (!cli.waitForFinished(30000))
            qFatal("leafwright-cli did not finish");
        const QByteArray err = cli.readAllStandardError();
        if (cli.exitCode() != expectedExit)
            qWarning("leafwright-cli %s: exit %d: %s", qPrintable(args.join(' ')), cli.exitCode(),
                err.constData());
        // When the exit code is not the expected one, returns "failed: " plus stderr, so a
        // QCOMPARE against the expected output shows the error text.
        return cli.exitCode() == expectedExit ? cli.readAllStandardOutput() : QByteArray("failed: ") + err;
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // Resets the fake so no state from the previous test carries over before it is installed
        // again.
        ui_ = FakeUiServices();
        installed_.emplace(ui_);
        // Built after the services are installed, so the window is created with the fakes in
        // place.
        window_ = std::make_unique<TLeafwrightForm>(App().toStdString());
    }
    void cleanup()
    {
        // Reverse of init order, so the window is destroyed while the services and folder it was
        // built with still exist.
        window_.reset();
        installed_.reset();
        folder_.reset();
    }

    void showOfNewAndSetEqualsWhatTheWindowSaves()
    {
        // Non-ASCII text, a blank line and a trailing newline test that the memo survives both a
        // command line argument and the saved file unchanged.
        const QString memo = QString::fromUtf8("<p>caf\u00e9</p>\n\n<b>two</b>\n");
        Edit("ProjectName")->setText("Window");
        Edit("ContentFile")->setText("/x/a.txt|/x/b.rtf");
        Edit("PageTemplate")->setText("/x/t.html");
        Edit("OutputLocation")->setText("/x/site");
        Edit("CharsPerPage")->setText("3000");
        // Index 1 is paired with ContentType=words below, just as PrefixType index 1 is paired
        // with PrefixType=1.
        Combo("ContentType")->setCurrentIndex(1);
        Edit("PageBreak")->setText("[break]");
        // On the command line the two feeds become one value joined by a newline, with the second
        // feed's spaces kept.
        Find<QListWidget>("FeedsList")->addItems({ "http://a/rss", " http://b/feed " });
        Memo("AffiliateCodes")->setPlainText("<script>x=1;</script>");
        Memo("FormCode")->setPlainText(memo);
        Memo("BottomLinks")->setPlainText("<a href=\"x\">x</a> | \"y\"");
        Memo("KeywordLinks")->setPlainText("k,http://k/|K\ndogs,http://d/|Dogs");
        Edit("HeaderTitle")->setText(QString::fromUtf8("Caf\u00e9 \u00abguide\u00bb"));
        Edit("HeaderSlogan")->setText("  spaced  ");
        Edit("Prefix")->setText("page-");
        Combo("PrefixType")->setCurrentIndex(1);
        Edit("HeaderLogo")->setText("/x/logo.gif");
        Combo("HeaderOnPage")->setEditText("12");
        Edit("SiteAddress")->setText("https://example.com/guide/");
        Find<QCheckBox>("AllPage")->setChecked(true);
        window_->SaveProject();

        // A successful new or set prints nothing, so the expected output is empty.
        QCOMPARE(Cli({ "new", "Script", "ContentFile=/x/a.txt|/x/b.rtf", "PageTemplate=/x/t.html",
                     "OutputLocation=/x/site", "CharsPerPage=3000", "ContentType=words" }),
            QByteArray());
        QCOMPARE(
            Cli({ "set", "Script", "PageBreak=[break]", "FeedsList=http://a/rss\n http://b/feed ",
                "AffiliateCodes=<script>x=1;</script>", "FormCode=" + memo,
                "BottomLinks=<a href=\"x\">x</a> | \"y\"", "KeywordLinks=k,http://k/|K\ndogs,http://d/|Dogs",
                QString::fromUtf8("HeaderTitle=Caf\u00e9 \u00abguide\u00bb"), "HeaderSlogan=  spaced  ",
                "Prefix=page-", "PrefixType=1", "HeaderLogo=/x/logo.gif", "HeaderOnPage=12",
                "SiteAddress=https://example.com/guide/", "AllPage=on" }),
            QByteArray());

        const QByteArray fromWindow = Cli({ "show", "Window" });
        QCOMPARE(fromWindow.startsWith("ProjectName=Window\n"), true);
        QCOMPARE(fromWindow.contains("\nSiteAddress=https://example.com/guide/\n"), true);
        // The script-made project must match the window's output line for line, except for its
        // name; the JSON form is checked the same way.
        QCOMPARE(Cli({ "show", "Script" }),
            QByteArray(fromWindow).replace("ProjectName=Window", "ProjectName=Script"));
        QCOMPARE(Cli({ "show", "Script", "--json" }),
            Cli({ "show", "Window", "--json" })
                .replace("\"ProjectName\": \"Window\"", "\"ProjectName\": \"Script\""));

        // The window loads what the command line wrote.
        window_ = std::make_unique<TLeafwrightForm>(App().toStdString());
        // Row 1 must be the project written by the command line.
        auto* list = Find<QTreeView>("ProjectsList");
        QCOMPARE(list->model()->index(1, 0).data().toString(), QString("Script"));
        list->setCurrentIndex(list->model()->index(1, 0));
        // Selecting the row and clicking edit loads the stored values into the fields checked
        // below.
        Click("btnEditProject");
        QCOMPARE(Edit("SiteAddress")->text(), QString("https://example.com/guide/"));
        QCOMPARE(Memo("FormCode")->toPlainText(), memo);
        QCOMPARE(Combo("HeaderOnPage")->currentText(), QString("12"));
        QCOMPARE(Find<QListWidget>("FeedsList")->count(), 2);
        QCOMPARE(Find<QCheckBox>("AllPage")->isChecked(), true);
    }

    void onePageVersionBoxSitsBesideTheLogoIntervalAndIsOffForOlderProjects()
    {
        auto* box = Find<QCheckBox>("AllPage");
        // Fixed position in parent coordinates, checked together with the overlap loop below.
        QCOMPARE(box->geometry(), QRect(280, 159, 121, 17));
        QCOMPARE(box->text(), QString("One-page version"));
        // Only visible direct siblings are checked for overlap.
        for (QWidget* other : box->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != box && !other->isHidden() && other->geometry().intersects(box->geometry()))
                QFAIL(qPrintable("the box overlaps " + other->objectName()));
        QCOMPARE(box->isChecked(), false);

        // Replaces the project file with one project that has no AllPage key, using CRLF line
        // endings.
        QFile file(App() + "/Projects.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Old]\r\nProjectName=Old\r\nHeaderOnPage=1\r\nLastRun=N/A\r\n");
        file.close();
        // Checked on the old window first, so the unchecked state after reload must come from the
        // file.
        box->setChecked(true);
        window_ = std::make_unique<TLeafwrightForm>(App().toStdString());
        auto* list = Find<QTreeView>("ProjectsList");
        list->setCurrentIndex(list->model()->index(0, 0));
        Click("btnEditProject");
        QCOMPARE(Find<QCheckBox>("AllPage")->isChecked(), false);
        Find<QCheckBox>("AllPage")->setChecked(true);
        window_->SaveProject();
        // A checked box is stored as AllPage=1.
        QCOMPARE(Cli({ "show", "Old" }).contains("\nAllPage=1\n"), true);
        Click("btnClear4");
        QCOMPARE(Find<QCheckBox>("AllPage")->isChecked(), false);
    }

    void siteAddressSitsAboveTheHeadlineAndStartsOverWithItsStep()
    {
        QLineEdit* site = Edit("SiteAddress");
        QCOMPARE(site->geometry(), QRect(112, 8, 289, 21));
        // The site address shares a parent with the headline, which now starts lower at y=32.
        QCOMPARE(site->parentWidget(), Edit("HeaderTitle")->parentWidget());
        QCOMPARE(Edit("HeaderTitle")->geometry(), QRect(112, 32, 289, 21));
        // Nothing else of the step overlaps the new row.
        for (QWidget* other : site->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != site && !other->isHidden() && other->geometry().intersects(site->geometry()))
                QFAIL(qPrintable("the site address overlaps " + other->objectName()));
        QCOMPARE(site->text(), QString());

        site->setText("https://example.com/");
        Edit("HeaderTitle")->setText("kept by other steps' Start Over");
        // btnClear3 leaves the site address alone; only btnClear4, its own step's Start Over,
        // empties it.
        Click("btnClear3");
        QCOMPARE(site->text(), QString("https://example.com/"));
        Click("btnClear4");
        QCOMPARE(site->text(), QString());
    }
};

// Generates main for this test class; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(ProjectScriptingTest)
#include "ProjectScriptingTest.moc"
