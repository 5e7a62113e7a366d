/*
 * Drives the main window end to end, using a temporary folder as the window's application folder.
 * init gives each test a fresh folder, fake UI services and window, and cleanup destroys them in
 * the reverse order. Helpers find controls by object name, aborting the run if one is missing, and
 * snapshot every settings control as "name=value" strings so whole-form states can be compared.
 * Projects.ini is read directly to check what save, delete and build wrote. Restart builds a
 * second window on the same folder to show that values persist. Dialogs are answered through the
 * fake's answer lists, and its recorded messages, questions and opened paths are checked.
 */
#include "app/TLeafwrightForm.h"
#include "dialogs/TFeedPreviewForm.h"
#include "dialogs/THTMLForm.h"
#include "ui/TWebPreview.h"
#include "ui/UiServices.h"

#include "FakeUiServices.h"
#include "GuiTestSupport.h"

#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

using namespace leafwright;

namespace {

// Truncate makes a rewrite replace the old content entirely. QVERIFY2 failing here returns only
// from this helper, and the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// Gives an empty array for a missing or unreadable file, so before-and-after comparisons also hold
// when no file was ever written.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The LastRun value of a section of a projects file; empty when there is none.
QString StoredLastRun(const QByteArray& file, const QString& section)
{
    // Finds the section header and then the first LastRun line after it. A match lying past the
    // next header belongs to another section and is rejected. For example, in
    // "[A]\r\nX=1\r\n[B]\r\nLastRun=5\r\n" the match found for A starts after "\r\n[B", so the
    // result is empty. Lines are expected to end in CR LF.
    const QString text = QString::fromUtf8(file);
    const qsizetype start = text.indexOf("[" + section + "]");
    if (start < 0)
        return {};
    // The leading \r\n also matches a LastRun line right after the header, because the header line
    // ends in CR LF.
    const QRegularExpression lastRun("\\r\\nLastRun=([^\\r]*)\\r\\n");
    const QRegularExpressionMatch match = lastRun.match(text, start);
    // The search starts at this section's '[', so it finds the line break that comes just before
    // the next header.
    const qsizetype nextSection = text.indexOf("\r\n[", start);
    if (!match.hasMatch() || (nextSection >= 0 && match.capturedStart() > nextSection))
        return {};
    return match.captured(1);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init and cleanup can create and destroy the folder and window for
    // every test.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TLeafwrightForm> window_;
    FakeUiServices ui_;
    // Optional so that cleanup can end the installation after the window is gone and before the
    // folder is removed.
    std::optional<ScopedUiServices> installed_;

    // The window is given this folder as its application folder, and the projects file is expected
    // directly inside it.
    QString App() const { return folder_->path(); }
    QString ProjectsFile() const { return App() + "/Projects.ini"; }
    void Restart()
    {
        // The old window is destroyed before the new one is built, so the two never work on the
        // same folder at once.
        window_.reset();
        window_ = std::make_unique<TLeafwrightForm>(App().toStdString());
    }
    template <class T> T* Find(const char* name) const
    {
        T* widget = window_->findChild<T*>(QString::fromLatin1(name));
        // A missing control stops the whole run with its name, instead of crashing later on a null
        // pointer.
        if (!widget)
            qFatal("no control named %s", name);
        return widget;
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QPlainTextEdit* Memo(const char* name) const { return Find<QPlainTextEdit>(name); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
    QListWidget* Feeds() const { return Find<QListWidget>("FeedsList"); }
    QTreeView* Projects() const { return Find<QTreeView>("ProjectsList"); }
    void Click(const char* name) const { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    // Each row reads "name|last run|output folder" from columns 0 to 2. A project that was never
    // built shows "N/A" as its last run.
    QStringList ProjectRows() const
    {
        QStringList rows;
        const QAbstractItemModel* model = Projects()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append(model->index(row, 0).data().toString() + "|" + model->index(row, 1).data().toString()
                + "|" + model->index(row, 2).data().toString());
        return rows;
    }
    void SelectProject(int row) const { Projects()->setCurrentIndex(Projects()->model()->index(row, 0)); }
    // Every settings and working control's value, one text per control.
    QStringList AllValues() const
    {
        QStringList values;
        for (const char* name : { "ProjectName", "ContentFile", "PageTemplate", "OutputLocation",
                 "CharsPerPage", "PageBreak", "RSSURL", "editLinkURL", "editLinkText", "HeaderTitle",
                 "HeaderSlogan", "Prefix", "HeaderLogo", "SiteAddress" })
            values.append(QString::fromLatin1(name) + "=" + Edit(name)->text());
        for (const char* name : { "AffiliateCodes", "FormCode", "BottomLinks", "KeywordLinks" })
            values.append(QString::fromLatin1(name) + "=" + Memo(name)->toPlainText());
        for (const char* name : { "ContentType", "PrefixType", "HeaderOnPage" })
            values.append(QString::fromLatin1(name) + "=" + QString::number(Combo(name)->currentIndex()) + ":"
                + Combo(name)->currentText());
        QStringList feeds;
        for (int row = 0; row < Feeds()->count(); ++row)
            feeds.append(Feeds()->item(row)->text());
        values.append("FeedsList=" + feeds.join(";"));
        values.append("lblTotalW=" + Find<QLabel>("lblTotalW")->text());
        values.append("lblTotalC=" + Find<QLabel>("lblTotalC")->text());
        return values;
    }
    // Puts a non-default value in every control. Combos get non-default indexes, one feed keeps
    // blanks around it, and HeaderOnPage gets "12", which is not one of its items. ContentFile
    // names article.txt, which exists only where a test wrote it.
    void FillEverything()
    {
        Edit("ProjectName")->setText("Alpha");
        Edit("ContentFile")->setText(App() + "/article.txt");
        Edit("PageTemplate")->setText(App() + "/page.html");
        Edit("OutputLocation")->setText(App() + "/site");
        Edit("CharsPerPage")->setText("4");
        Combo("ContentType")->setCurrentIndex(1);
        Edit("PageBreak")->setText("break");
        Feeds()->addItems({ "http://a/feed", " http://b/rss " });
        Edit("RSSURL")->setText("http://typed");
        Memo("AffiliateCodes")->setPlainText("<b>ad</b>\nline 2");
        Memo("FormCode")->setPlainText("<form></form>");
        Memo("BottomLinks")->setPlainText("<a href=\"x\">x</a>\n");
        Memo("KeywordLinks")->setPlainText("abc,http://k|K");
        Edit("editLinkURL")->setText("http://u");
        Edit("editLinkText")->setText("U");
        Edit("HeaderTitle")->setText("Head");
        Edit("HeaderSlogan")->setText("Slogan");
        Edit("Prefix")->setText("pre");
        Combo("PrefixType")->setCurrentIndex(1);
        Edit("HeaderLogo")->setText(App() + "/logo.gif");
        Combo("HeaderOnPage")->setEditText("12");
        Edit("SiteAddress")->setText("https://example.com/");
    }
    // A site of three pages by characters: "abcdefgh" plus CR LF cut 4 at a time.
    void PrepareSmallBuild()
    {
        // The file is 10 characters, the 8 letters plus CR LF, so 4 per page gives 3 pages, which
        // is the count the build tests expect in their message.
        WriteFile(App() + "/article.txt", "abcdefgh\r\n");
        WriteFile(App() + "/page.html", "<html><body>%ARTICLE%<p>%PAGES%</p></body></html>\r\n");
        // Written into the application folder next to the template, holding a %RSSURL%
        // placeholder.
        WriteFile(App() + "/RSS.INI", "<a href=\"%RSSURL%\">feed</a>\r\n");
        Edit("ProjectName")->setText("Small Site");
        Edit("ContentFile")->setText(App() + "/article.txt");
        Edit("PageTemplate")->setText(App() + "/page.html");
        Edit("OutputLocation")->setText(App() + "/site");
        Edit("CharsPerPage")->setText("4");
        Edit("Prefix")->setText("page");
        Combo("PrefixType")->setCurrentIndex(1);
    }

private slots:
    void init()
    {
        // Each test gets its own folder, so a Projects.ini from an earlier test never leaks in.
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // A fresh fake clears the answers and records left by the last test, and it is installed
        // before Restart so the new window is built with the fake already in place.
        ui_ = FakeUiServices();
        installed_.emplace(ui_);
        Restart();
    }
    void cleanup()
    {
        // The window goes first, then the installation it may still use, then the folder it reads
        // from.
        window_.reset();
        installed_.reset();
        folder_.reset();
    }

    void windowAtStart()
    {
        QCOMPARE(window_->objectName(), QString("LeafwrightForm"));
        QCOMPARE(window_->windowTitle(), QString("Leafwright"));
        // Equal minimum and maximum sizes fix the window at 656 by 589, and the maximize hint is
        // off while minimize stays on.
        QCOMPARE(window_->size(), QSize(656, 589));
        QCOMPARE(window_->minimumSize(), QSize(656, 589));
        QCOMPARE(window_->maximumSize(), QSize(656, 589));
        QCOMPARE(bool(window_->windowFlags() & Qt::WindowMaximizeButtonHint), false);
        QCOMPARE(bool(window_->windowFlags() & Qt::WindowMinimizeButtonHint), true);
        QCOMPARE(window_->font().family(), QString("Verdana"));
        QCOMPARE(window_->font().pointSize(), 8);

        auto* big = Find<QTabWidget>("BigPages");
        auto* steps = Find<QTabWidget>("MainPages");
        QCOMPARE(big->tabPosition(), QTabWidget::South);
        QStringList bigTabs, stepTabs;
        for (int i = 0; i < big->count(); ++i)
            bigTabs.append(big->tabText(i));
        for (int i = 0; i < steps->count(); ++i)
            stepTabs.append(steps->tabText(i));
        QCOMPARE(bigTabs, QStringList({ "Project Settings", "Saved Projects", "Useful Resources" }));
        // "&&" is how a tab shows one literal ampersand.
        QCOMPARE(
            stepTabs, QStringList({ "General Settings", "RSS Feeds", "Links && Form", "Build Your Pages" }));
        QCOMPARE(big->currentIndex(), 0);
        QCOMPARE(steps->currentIndex(), 0);

        // Starting state: empty settings, the first item of each fixed combo, the link prompts
        // shown as text, zero totals, an empty projects list and no messages.
        QCOMPARE(Edit("CharsPerPage")->text(), QString());
        QCOMPARE(Combo("ContentType")->currentText(), QString("characters"));
        QCOMPARE(Combo("PrefixType")->currentText(), QString("by text"));
        QCOMPARE(Combo("HeaderOnPage")->currentText(), QString("1"));
        QCOMPARE(Combo("HeaderOnPage")->isEditable(), true);
        QCOMPARE(Combo("ContentType")->isEditable(), false);
        QCOMPARE(Edit("editLinkURL")->text(), QString("Link URL"));
        QCOMPARE(Edit("editLinkText")->text(), QString("Link Text"));
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("0 total words"));
        QCOMPARE(Find<QLabel>("lblTotalC")->text(), QString("0 total characters"));
        QCOMPARE(Find<QProgressBar>("PBar")->value(), 0);
        QCOMPARE(Projects()->model()->rowCount(), 0);
        QCOMPARE(Edit("PageBreak")->isHidden(), false);
        QCOMPARE(Edit("PageBreak")->text(), QString());
        QCOMPARE(Find<QLabel>("lblPageBreak")->text(), QString("Compulsory Page Break:"));
        QCOMPARE(Find<QLabel>("lblPageBreak")->isHidden(), false);
        QCOMPARE(ui_.messages, QStringList());
        QStringList items;
        for (int i = 0; i < Combo("HeaderOnPage")->count(); ++i)
            items.append(Combo("HeaderOnPage")->itemText(i));
        // HeaderOnPage lists 1 to 9 and then 0.
        QCOMPARE(items, QStringList({ "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" }));
    }

    void bannerAndSkinAreCompiledIn()
    {
        // The banner and the style sheet need no files in the application folder, since the folder
        // here is empty.
        auto* banner = Find<QLabel>("Image1");
        QCOMPARE(banner->pixmap().size(), QSize(656, 150));
        QCOMPARE(window_->styleSheet().contains("#919B9C"), true);
    }

    void closingAsksAndWritesNothing()
    {
        // The file is saved once and kept as bytes. Unsaved changes then follow, and closing must
        // neither ask nor rewrite it.
        Edit("ProjectName")->setText("Saved");
        window_->SaveProject();
        const QByteArray file = ReadFile(ProjectsFile());
        FillEverything();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // close returns true, so nothing vetoes the close.
        QCOMPARE(window_->close(), true);
        QCOMPARE(ui_.messages, QStringList());
        QCOMPARE(ui_.questions, QStringList());
        QCOMPARE(ReadFile(ProjectsFile()), file);
    }

    // Expected geometry of each control relative to its own parent, plus the text a button must
    // carry.
    void controlPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        // Places from the panel's (or the box's) top left.
        const struct {
            const char* name;
            int x, y, w, h;
            const char* caption;
        } rows[] = {
            { "Image1", 0, 0, 656, 150, "" },
            { "BigPages", 8, 156, 641, 425, "" },
            { "MainPages", 8, 11, 625, 385, "" },
            { "ProjectName", 10, 29, 599, 21, "" },
            { "ContentFile", 10, 71, 535, 21, "" },
            { "btnOpenContentFile", 547, 71, 30, 21, "Browse Folders" },
            { "btnSelectMoreContentFiles", 579, 71, 30, 21, "Choose Multiple Files" },
            { "PageTemplate", 10, 141, 327, 21, "" },
            { "btnOpenPageTemplate", 339, 142, 30, 21, "Browse Folders" },
            { "btnPreviewPageTemplate", 371, 142, 30, 21, "Preview In Browser" },
            { "OutputLocation", 10, 192, 356, 21, "" },
            { "btnOutputLocation", 368, 192, 30, 21, "Browse Folders" },
            { "CharsPerPage", 184, 43, 81, 21, "" },
            { "ContentType", 272, 43, 97, 21, "" },
            { "btnClear1", 368, 320, 91, 23, "Start Over" },
            { "btnSave1", 464, 320, 145, 23, "Go To Next Step >>" },
            { "FeedsList", 10, 51, 327, 78, "" },
            { "btnClearFeeds", 339, 108, 30, 21, "Remove Selected Feed" },
            { "RSSURL", 96, 136, 241, 21, "" },
            { "btnPreviewRSS", 339, 136, 30, 21, "Preview Feed" },
            { "btnAddFeed", 264, 162, 75, 23, "Add Feed" },
            { "AffiliateCodes", 104, 24, 233, 49, "" },
            { "btnClearAffiliateCodes", 339, 23, 30, 21, "Remove All Codes" },
            { "btnClear2", 16, 320, 91, 23, "Start Over" },
            { "btnPrevious2", 112, 320, 139, 23, "<< Previous Step" },
            { "btnSave2", 256, 320, 145, 23, "Go To Next Step >>" },
            { "btnFormBuilder", 10, 42, 113, 23, "Form Builder" },
            { "FormCode", 128, 24, 209, 65, "" },
            { "btnClearFormCode", 339, 68, 30, 21, "Clear Form Code" },
            { "btnHTMLEditor", 10, 114, 113, 23, "HTML Editor" },
            { "BottomLinks", 128, 96, 209, 65, "" },
            { "btnClearBottomLinks", 339, 140, 30, 21, "Clear Bottom Links" },
            { "editLinkURL", 8, 20, 97, 21, "" },
            { "editLinkText", 8, 44, 97, 21, "" },
            { "btnInsertKeywordLink", 19, 74, 75, 23, "Insert" },
            { "KeywordLinks", 128, 168, 209, 105, "" },
            { "btnClearKeywordLinks", 339, 252, 30, 21, "Clear Keyword Links" },
            { "btnClear3", 16, 320, 89, 23, "Start Over" },
            { "btnPrevious3", 112, 320, 139, 23, "<< Previous Step" },
            { "btnSave3", 256, 320, 145, 23, "Go To Next  Step >>" },
            { "HeaderTitle", 112, 32, 289, 21, "" },
            { "HeaderSlogan", 112, 56, 289, 21, "" },
            { "Prefix", 16, 96, 177, 21, "" },
            { "PrefixType", 200, 96, 201, 21, "" },
            { "HeaderLogo", 144, 126, 225, 21, "" },
            { "btnSelectHeaderLogo", 371, 126, 30, 21, "Browse Headers" },
            { "HeaderOnPage", 178, 157, 55, 21, "" },
            { "HTMLPreview", 8, 16, 369, 73, "" },
            { "PBar", 8, 96, 169, 17, "" },
            { "btnPreviewOnePage", 184, 94, 121, 23, "Preview A Page" },
            { "btnFTP", 312, 94, 65, 23, "FTP" },
            { "btnClear4", 8, 320, 75, 23, "Start Over" },
            { "btnPrevious4", 88, 320, 91, 23, "<< Previous" },
            { "btnSave4", 184, 320, 57, 23, "Save" },
            { "btnSaveAndCreatePages", 245, 320, 161, 23, "Build All Pages Now >>" },
            { "ProjectsList", 8, 16, 617, 345, "" },
            { "btnRunProject", 8, 368, 121, 21, "Run Project" },
            { "btnEditProject", 136, 368, 121, 21, "Edit Project" },
            { "btnDeleteProject", 264, 368, 121, 21, "Delete Project" },
            { "btnCreateNewProject", 448, 368, 177, 21, "Create New Project >>" },
        };
        // The control name doubles as the data tag, so a failing row names its control.
        for (const auto& row : rows)
            QTest::newRow(row.name) << QString(row.name) << QRect(row.x, row.y, row.w, row.h)
                                    << QString(row.caption);
    }
    void controlPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto* widget = window_->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->geometry(), geometry);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Picture buttons carry their words as a hint, caption buttons as their text.
            const bool picture = button->size() == QSize(30, 21);
            QCOMPARE(picture ? button->toolTip() : button->text(), caption);
            if (picture)
                QCOMPARE(button->iconSize(), QSize(16, 16));
        }
    }

    // from and to are indexes of the MainPages tabs: Save moves one step on and Previous one step
    // back.
    void stepButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("btnSave1") << "btnSave1" << 0 << 1;
        QTest::newRow("btnSave2") << "btnSave2" << 1 << 2;
        QTest::newRow("btnSave3") << "btnSave3" << 2 << 3;
        QTest::newRow("btnPrevious2") << "btnPrevious2" << 1 << 0;
        QTest::newRow("btnPrevious3") << "btnPrevious3" << 2 << 1;
        QTest::newRow("btnPrevious4") << "btnPrevious4" << 3 << 2;
    }
    void stepButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, from);
        QFETCH(int, to);
        // Moving between steps must change no value, show no message and write no projects file.
        FillEverything();
        const QStringList before = AllValues();
        Find<QTabWidget>("MainPages")->setCurrentIndex(from);
        Click(qPrintable(button));
        QCOMPARE(Find<QTabWidget>("MainPages")->currentIndex(), to);
        QCOMPARE(AllValues(), before);
        QCOMPARE(ui_.messages, QStringList());
        QCOMPARE(QFile::exists(ProjectsFile()), false);
    }

    // Each row lists the only entries the button may change, with their expected values
    // afterwards. Every entry not listed must stay as FillEverything set it.
    void startOverEmptiesOnlyItsStep_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("step 1") << "btnClear1"
                                << QStringList { "ProjectName=", "ContentFile=", "PageTemplate=",
                                       "OutputLocation=", "CharsPerPage=", "PageBreak=",
                                       "ContentType=0:characters", "lblTotalW=0 total words",
                                       "lblTotalC=0 total characters" };
        QTest::newRow("step 2") << "btnClear2" << QStringList { "RSSURL=", "AffiliateCodes=", "FeedsList=" };
        QTest::newRow("step 3") << "btnClear3"
                                << QStringList { "editLinkURL=Link URL", "editLinkText=Link Text",
                                       "FormCode=", "BottomLinks=", "KeywordLinks=" };
        QTest::newRow("step 4") << "btnClear4"
                                << QStringList { "HeaderTitle=", "HeaderSlogan=", "Prefix=", "HeaderLogo=",
                                       "SiteAddress=", "PrefixType=0:by text", "HeaderOnPage=0:1" };
    }
    void startOverEmptiesOnlyItsStep()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, changed);
        // "one two" gives a total of 2 words, so step 1's reset back to 0 is visible.
        WriteFile(App() + "/article.txt", "one two\r\n");
        FillEverything();
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("2 total words"));
        // The tab is set to step 3 whichever button is clicked, to show that clearing never
        // switches steps.
        Find<QTabWidget>("MainPages")->setCurrentIndex(2);
        QStringList expected = AllValues();
        for (const QString& value : changed) {
            // The key keeps its '=' so that "Prefix=" does not also match "PrefixType=...".
            const QString key = value.section('=', 0, 0) + "=";
            for (QString& old : expected)
                if (old.startsWith(key))
                    old = value;
        }
        Click(qPrintable(button));
        QCOMPARE(AllValues(), expected);
        QCOMPARE(Find<QTabWidget>("MainPages")->currentIndex(), 2);
        QCOMPARE(ui_.messages, QStringList());
    }

    void singleClearButtons()
    {
        FillEverything();
        // Each clear button empties only its own memo and leaves the next memo as it was.
        Click("btnClearFormCode");
        QCOMPARE(Memo("FormCode")->toPlainText(), QString());
        QCOMPARE(Memo("BottomLinks")->toPlainText(), QString("<a href=\"x\">x</a>\n"));
        Click("btnClearBottomLinks");
        QCOMPARE(Memo("BottomLinks")->toPlainText(), QString());
        QCOMPARE(Memo("KeywordLinks")->toPlainText(), QString("abc,http://k|K"));
        Click("btnClearKeywordLinks");
        QCOMPARE(Memo("KeywordLinks")->toPlainText(), QString());
        // The selected feed goes, and only it; then every selected one.
        Feeds()->setCurrentRow(0);
        Click("btnClearFeeds");
        QCOMPARE(Feeds()->count(), 1);
        QCOMPARE(Feeds()->item(0)->text(), QString(" http://b/rss "));
        // Two more feeds give three in all. With nothing selected, a click removes none of them.
        Feeds()->addItems({ "http://c/feed", "http://d/feed" });
        Feeds()->clearSelection();
        Click("btnClearFeeds");
        QCOMPARE(Feeds()->count(), 3);
        Feeds()->selectAll();
        Click("btnClearFeeds");
        QCOMPARE(Feeds()->count(), 0);
        QCOMPARE(Memo("AffiliateCodes")->toPlainText(), QString("<b>ad</b>\nline 2"));
        Click("btnClearAffiliateCodes");
        QCOMPARE(Memo("AffiliateCodes")->toPlainText(), QString());
        // Clearing the affiliate codes leaves the typed feed URL alone.
        QCOMPARE(Edit("RSSURL")->text(), QString("http://typed"));
    }

    void pageBreakIsEnabledInEveryCutMode()
    {
        QComboBox* type = Combo("ContentType");
        QLineEdit* pageBreak = Edit("PageBreak");
        // activated is emitted by hand because setCurrentIndex alone does not emit it. This way
        // the slot for a user's choice runs for each mode, including a return to mode 0 and a
        // repeat of mode 1.
        for (const int item : { 1, 2, 0, 1 }) {
            type->setCurrentIndex(item);
            emit type->activated(item);
            QCOMPARE(pageBreak->isEnabled(), true);
        }
        // Resetting step 1 sets the cut mode back, and the page-break edit must stay enabled.
        Click("btnClear1");
        QCOMPARE(pageBreak->isEnabled(), true);
    }

    // The edit and its label stand in the Page Settings box after ContentType, in the room it
    // leaves, and overlap nothing there; the other controls keep their places (controlPlaces).
    void pageBreakStandsBesideTheCutMode()
    {
        // Visibility and the label's size hint need the window to be shown.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QLabel* label = Find<QLabel>("lblPageBreak");
        QLineEdit* edit = Edit("PageBreak");
        QComboBox* type = Combo("ContentType");
        QCOMPARE(label->isVisible(), true);
        QCOMPARE(edit->isVisible(), true);
        QCOMPARE(label->parentWidget(), type->parentWidget());
        QCOMPARE(edit->parentWidget(), type->parentWidget());
        QCOMPARE(qobject_cast<QGroupBox*>(edit->parentWidget())->title(), QString(" Page Settings "));
        // The edit's top lines up with ContentType's top, while the label sits 4 pixels lower at y
        // 47.
        QCOMPARE(edit->geometry().top(), type->geometry().top());
        QCOMPARE(edit->height(), 21);
        QCOMPARE(label->y(), 47);
        QVERIFY(label->x() > type->geometry().right());
        QVERIFY(label->geometry().right() < edit->x());
        QCOMPARE(label->width(), label->sizeHint().width()); // the whole caption shows
        QCOMPARE(edit->geometry().right(), 587); // 8 pixels inside the box, as the rows start
        QVERIFY(edit->x() >= 512);
        QCOMPARE(edit->parentWidget()->width(), 596);
        QCOMPARE(label->buddy(), edit);
    }

    void pageBreakIsSavedLoadedAndLeftOutOfTheTotals()
    {
        // The file is 27 characters: 8 for "One two.", 11 for the marker, 6 for "Three." and 2 for
        // CR LF. Taking the marker out leaves 16. With no blank on either side of the marker, the
        // words stay at 2 either way.
        WriteFile(App() + "/article.txt", "One two.[pagebreak]Three.\r\n");
        Edit("ProjectName")->setText("Breaks");
        Edit("ContentFile")->setText(App() + "/article.txt");
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("2 total words"));
        QCOMPARE(Find<QLabel>("lblTotalC")->text(), QString("27 total characters"));
        // Typed key by key, and the character total drops to 16 as soon as the marker is complete.
        QTest::keyClicks(Edit("PageBreak"), "[pagebreak]");
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("2 total words"));
        QCOMPARE(Find<QLabel>("lblTotalC")->text(), QString("16 total characters"));
        Click("btnSave4");
        // Save stores the marker under its own key in the project's section.
        QVERIFY(ReadFile(ProjectsFile()).contains("\r\nPageBreak=[pagebreak]\r\n"));

        // A new window on the same folder loads it, with the totals counted without it.
        Restart();
        // A new window starts empty and shows the marker only after loading.
        QCOMPARE(Edit("PageBreak")->text(), QString());
        window_->LoadProject("Breaks");
        QCOMPARE(Edit("PageBreak")->text(), QString("[pagebreak]"));
        QCOMPARE(Find<QLabel>("lblTotalC")->text(), QString("16 total characters"));
        // Emptied and saved: stored empty.
        Edit("PageBreak")->clear();
        // Clearing the marker puts it back into the count, returning to 27.
        QCOMPARE(Find<QLabel>("lblTotalC")->text(), QString("27 total characters"));
        window_->SaveProject();
        QVERIFY(ReadFile(ProjectsFile()).contains("\r\nPageBreak=\r\n"));
    }

    void paragraphsAreTheThirdWayToCut()
    {
        QComboBox* type = Combo("ContentType");
        QStringList items;
        for (int i = 0; i < type->count(); ++i)
            items.append(type->itemText(i));
        QCOMPARE(items, QStringList({ "characters", "words", "paragraphs" }));
        Edit("ProjectName")->setText("Cut");
        // The third mode is stored by its index, 2.
        type->setCurrentIndex(2);
        window_->SaveProject();
        QVERIFY(ReadFile(ProjectsFile()).contains("\r\nContentType=2\r\n"));
        // Step 1's reset goes back to index 0, so the later load has to restore 2 itself.
        Click("btnClear1");
        QCOMPARE(type->currentIndex(), 0);
        window_->LoadProject("Cut");
        QCOMPARE(type->currentText(), QString("paragraphs"));
        QCOMPARE(window_->CurrentSettings().ContentType, 2);
    }

    void feedsAndPreview()
    {
        QLineEdit* url = Edit("RSSURL");
        // A blank URL adds no feed, and preview warns without opening anything.
        url->setText("   ");
        Click("btnAddFeed");
        QCOMPARE(Feeds()->count(), 0);
        Click("btnPreviewRSS");
        QCOMPARE(ui_.messages, QStringList({ "Warning|Please enter a valid RSS URL!|warning" }));
        QCOMPARE(ui_.opened, QStringList());
        // Adding keeps the blanks and allows a duplicate, and the URL edit is not emptied.
        url->setText(" http://127.0.0.1:1/rss ");
        Click("btnAddFeed");
        Click("btnAddFeed");
        QCOMPARE(Feeds()->count(), 2);
        QCOMPARE(Feeds()->item(1)->text(), QString(" http://127.0.0.1:1/rss "));
        QCOMPARE(url->text(), QString(" http://127.0.0.1:1/rss "));
        // The preview reads the feed in a window of its own (a closed port here: a warning).
        Click("btnPreviewRSS");
        auto* preview = window_->findChild<TFeedPreviewForm*>("FeedPreviewForm");
        QVERIFY(preview);
        QCOMPARE(preview->isVisible(), true);
        // Port 1 on the loopback address refuses connections. The wait allows up to 15 seconds for
        // reading to end.
        QTRY_COMPARE_WITH_TIMEOUT(preview->IsReading(), false, 15000);
        QVERIFY2(preview->ShownHtml().contains("its box shows the heading link only"),
            qPrintable(preview->ShownHtml()));
        QCOMPARE(ui_.opened, QStringList());
    }

    void insertKeywordLink_data()
    {
        // Cases for the insert button: it appends ",url|text" to the memo's last line, even when
        // that line is empty. A memo that is empty or all blank is replaced by "url|text" alone.
        // Nothing is trimmed, and the prompt texts are inserted as they stand.
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty memo") << ""
                                    << "A"
                                    << "T"
                                    << "A|T";
        QTest::newRow("blank memo replaced") << "  \n \n"
                                             << "A"
                                             << "T"
                                             << "A|T";
        QTest::newRow("keyword") << "K"
                                 << "A"
                                 << "T"
                                 << "K,A|T";
        QTest::newRow("second line") << "K,A|T\nK"
                                     << "B"
                                     << "U"
                                     << "K,A|T\nK,B|U";
        // With a line break at the end, the last line is empty, so the new line starts with a bare
        // comma.
        QTest::newRow("ends in line break") << "K,A|T\n"
                                            << "B"
                                            << "U"
                                            << "K,A|T\n,B|U";
        QTest::newRow("untouched prompts") << "K"
                                           << "Link URL"
                                           << "Link Text"
                                           << "K,Link URL|Link Text";
        QTest::newRow("untrimmed, empty boxes") << "K "
                                                << ""
                                                << ""
                                                << "K ,|";
    }
    void insertKeywordLink()
    {
        QFETCH(QString, memo);
        QFETCH(QString, url);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Memo("KeywordLinks")->setPlainText(memo);
        Edit("editLinkURL")->setText(url);
        Edit("editLinkText")->setText(text);
        Click("btnInsertKeywordLink");
        QCOMPARE(Memo("KeywordLinks")->toPlainText(), expected);
        // The URL edit keeps its text after the insert.
        QCOMPARE(Edit("editLinkURL")->text(), url);
    }

    void contentTotalsFollowContentFile()
    {
        // Together the two files hold 3 words and 16 characters: 9 for "one two\r\n" plus 7 for
        // "three\r\n". The names are joined by '|'.
        WriteFile(App() + "/a.txt", "one two\r\n");
        WriteFile(App() + "/b.txt", "three\r\n");
        Edit("ContentFile")->setText(App() + "/a.txt|" + App() + "/b.txt");
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("3 total words"));
        QCOMPARE(Find<QLabel>("lblTotalC")->text(), QString("16 total characters"));
        // Typing counts too.
        Edit("ContentFile")->clear();
        QTest::keyClicks(Edit("ContentFile"), App() + "/b.txt");
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("1 total words"));
        // The browse button puts one file in place of the joined list.
        ui_.fileAnswers = { App() + "/a.txt" };
        Click("btnOpenContentFile");
        QCOMPARE(Edit("ContentFile")->text(), App() + "/a.txt");
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("2 total words"));
        // Loading recounts even when the text stays the same, since the file changed meanwhile.
        Edit("ProjectName")->setText("Counted");
        window_->SaveProject();
        // Rewriting the file leaves the label at 2 until LoadProject counts it again and finds 4.
        WriteFile(App() + "/a.txt", "one two three four\r\n");
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("2 total words"));
        window_->LoadProject("Counted");
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("4 total words"));
    }

    void saveAndItsRow()
    {
        // A name of blanks and a tab is refused with a warning, and no file or row is created.
        Edit("ProjectName")->setText(" \t ");
        Click("btnSave4");
        QCOMPARE(ui_.messages,
            QStringList({ "Warning|Please enter a valid project title in the Step 1 - Basic tab!|warning" }));
        QCOMPARE(QFile::exists(ProjectsFile()), false);
        QCOMPARE(ProjectRows(), QStringList());

        ui_.messages.clear();
        Edit("ProjectName")->setText(" My Site ");
        Edit("OutputLocation")->setText("/tmp/out");
        // Saving the same name twice shows two messages but keeps a single row. The row keeps the
        // blanks around the name and shows "N/A" for last run.
        Click("btnSave4");
        Click("btnSave4");
        QCOMPARE(ui_.messages,
            QStringList({ "Information|Project has been saved!|information",
                "Information|Project has been saved!|information" }));
        QCOMPARE(ProjectRows(), QStringList({ " My Site |N/A|/tmp/out" }));
        // Another letter case of a to z appends no row.
        Edit("ProjectName")->setText(" MY site ");
        Click("btnSave4");
        QCOMPARE(ProjectRows(), QStringList({ " My Site |N/A|/tmp/out" }));
        Edit("ProjectName")->setText("Second");
        // An empty output folder leaves the row's third column empty.
        Edit("OutputLocation")->setText("");
        Click("btnSave4");
        QCOMPARE(ProjectRows(), QStringList({ " My Site |N/A|/tmp/out", "Second|N/A|" }));

        // A new window on the same folder lists the same projects.
        Restart();
        QCOMPARE(ProjectRows(), QStringList({ " My Site |N/A|/tmp/out", "Second|N/A|" }));
    }

    void saveThenEditRoundTrip()
    {
        FillEverything();
        Click("btnSave4");
        const QStringList saved = AllValues();
        ui_.messages.clear();
        Restart();
        SelectProject(0);
        // The Saved Projects tab stays current after editing, and the load does not switch back to
        // the settings.
        Find<QTabWidget>("BigPages")->setCurrentIndex(1);
        Click("btnEditProject");
        QCOMPARE(ui_.messages, QStringList({ "Information|Project loaded successfully!|information" }));
        QCOMPARE(Find<QTabWidget>("BigPages")->currentIndex(), 1);
        QStringList expected = saved;
        // Loading empties the feed entry and puts the keyword-link prompts back.
        expected.replaceInStrings(QRegularExpression("^RSSURL=.*"), "RSSURL=");
        expected.replaceInStrings(QRegularExpression("^editLinkURL=.*"), "editLinkURL=Link URL");
        expected.replaceInStrings(QRegularExpression("^editLinkText=.*"), "editLinkText=Link Text");
        QCOMPARE(AllValues(), expected);
    }

    void loadOutOfListChoicesAndMissingSection()
    {
        // Out-of-list values: ContentType 5 and PrefixType -1 each leave their combo at index -1,
        // and HeaderOnPage 12 becomes edit text. Lists are split on "~$~". The feeds' trailing
        // empty piece is dropped, giving 2 feeds, while the empty piece inside KeywordLinks stays
        // as a blank line.
        WriteFile(ProjectsFile(),
            "[Odd]\r\nProjectName=Odd\r\nContentType=5\r\nPrefixType=-1\r\n"
            "HeaderOnPage=12\r\nFeedsList=a~$~b~$~\r\nKeywordLinks=k,u|t~$~~$~x\r\n");
        Restart();
        QCOMPARE(ProjectRows(), QStringList({ "Odd|N/A|" }));
        window_->LoadProject("Odd");
        QCOMPARE(Combo("ContentType")->currentIndex(), -1);
        QCOMPARE(Combo("PrefixType")->currentIndex(), -1);
        QCOMPARE(Combo("HeaderOnPage")->currentText(), QString("12"));
        QCOMPARE(Feeds()->count(), 2);
        QCOMPARE(Memo("KeywordLinks")->toPlainText(), QString("k,u|t\n\nx"));
        const ProjectSettings settings = window_->CurrentSettings();
        QCOMPARE(settings.ContentType, -1);
        // The memo shows \n, while CurrentSettings hands the same lines back joined by CR LF.
        QCOMPARE(settings.KeywordLinks, std::string("k,u|t\r\n\r\nx"));
        QCOMPARE(settings.FeedsList, std::vector<std::string>({ "a", "b" }));

        // A name without a section gives every control its empty default.
        FillEverything();
        // Loading a name that has no section resets every control, including clearing HeaderOnPage
        // and putting the link prompts back.
        window_->LoadProject("Nowhere");
        QCOMPARE(Edit("ProjectName")->text(), QString());
        QCOMPARE(Combo("ContentType")->currentIndex(), 0);
        QCOMPARE(Combo("HeaderOnPage")->currentText(), QString());
        QCOMPARE(Edit("editLinkURL")->text(), QString("Link URL"));
        QCOMPARE(Find<QLabel>("lblTotalW")->text(), QString("0 total words"));
    }

    void commandsWithoutSelectionDoNothing()
    {
        Edit("ProjectName")->setText("Only");
        window_->SaveProject();
        const QByteArray file = ReadFile(ProjectsFile());
        // Clearing both the selection and the current index leaves none of the three commands
        // anything to act on.
        Projects()->clearSelection();
        Projects()->setCurrentIndex({});
        for (const char* button : { "btnRunProject", "btnEditProject", "btnDeleteProject" })
            Click(button);
        QCOMPARE(ui_.messages, QStringList());
        QCOMPARE(ui_.questions, QStringList());
        QCOMPARE(ReadFile(ProjectsFile()), file);
    }

    void deleteProjectAsks()
    {
        // Three saves give three sections, and row 1 is "Second".
        for (const char* name : { "First", "Second", "Third" }) {
            Edit("ProjectName")->setText(name);
            window_->SaveProject();
        }
        const QByteArray before = ReadFile(ProjectsFile());
        SelectProject(1);
        // The fake answers each question from this list in order. false is No, so the file must
        // stay byte for byte.
        ui_.answers = { false };
        Click("btnDeleteProject");
        QCOMPARE(ui_.questions,
            QStringList(
                { "Confirm Delete|Are you sure you want to delete the project named \"Second\"?|question" }));
        // Enter keeps the project: No is the default.
        QCOMPARE(ui_.enterAnswers, QList<UiServices::Answer>({ UiServices::Answer::No }));
        QCOMPARE(ProjectRows().size(), 3);
        QCOMPARE(ReadFile(ProjectsFile()), before);

        // Yes removes the row and the section, and leaves the other rows in their order.
        ui_.answers = { true };
        Click("btnDeleteProject");
        QCOMPARE(ProjectRows(), QStringList({ "First|N/A|", "Third|N/A|" }));
        QCOMPARE(ReadFile(ProjectsFile()).contains("[Second]"), false);
        // The selection went with the row: a second click asks nothing.
        Click("btnDeleteProject");
        QCOMPARE(ui_.questions.size(), 2);
        // The settings keep what they hold.
        QCOMPARE(Edit("ProjectName")->text(), QString("Third"));
        Restart();
        // The file written by the delete is what a new window lists.
        QCOMPARE(ProjectRows(), QStringList({ "First|N/A|", "Third|N/A|" }));
    }

    void createNewProject_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes saves first") << true;
        QTest::newRow("No discards") << false;
    }
    void createNewProject()
    {
        QFETCH(bool, yes);
        FillEverything();
        // The progress bar is set beforehand to show that starting a new project does not reset
        // it.
        Find<QProgressBar>("PBar")->setValue(40);
        Find<QTabWidget>("BigPages")->setCurrentIndex(1);
        Find<QTabWidget>("MainPages")->setCurrentIndex(3);
        // The window is shown because the focus check at the end needs a visible window.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        ui_.answers = { yes };
        // Yes must save before resetting, giving a file and one row. No must reset without
        // writing.
        Click("btnCreateNewProject");
        QCOMPARE(ui_.questions,
            QStringList(
                { "Save Changes|Save changes to the current project before proceeding?|information" }));
        QCOMPARE(QFile::exists(ProjectsFile()), yes);
        QCOMPARE(ProjectRows().size(), yes ? 1 : 0);
        QStringList empty;
        // Every key with an empty value, then the defaults for the combos and totals labels.
        // HeaderOnPage's default is index 0 with empty text.
        for (const QString& value : AllValues())
            empty.append(value.section('=', 0, 0) + "=");
        empty.replaceInStrings(QRegularExpression("^ContentType=$"), "ContentType=0:characters");
        empty.replaceInStrings(QRegularExpression("^PrefixType=$"), "PrefixType=0:by text");
        empty.replaceInStrings(QRegularExpression("^HeaderOnPage=$"), "HeaderOnPage=0:");
        empty.replaceInStrings(QRegularExpression("^lblTotalW=$"), "lblTotalW=0 total words");
        empty.replaceInStrings(QRegularExpression("^lblTotalC=$"), "lblTotalC=0 total characters");
        QCOMPARE(AllValues(), empty);
        QCOMPARE(Find<TWebPreview>("HTMLPreview")->url(), QUrl());
        QCOMPARE(Find<TWebPreview>("HTMLPreview")->html(), QString());
        QCOMPARE(Find<QProgressBar>("PBar")->value(), 40);
        QCOMPARE(Find<QTabWidget>("BigPages")->currentIndex(), 0);
        QCOMPARE(Find<QTabWidget>("MainPages")->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit("ProjectName")));
    }

    // Another project shown: the status line no longer speaks of the last one's build, and long
    // fields show their start.
    void anotherProjectStartsClean()
    {
        Edit("ProjectName")->setText("Long");
        // A 300-character name makes the path longer than the edit, so loading must leave the
        // cursor at 0 to show its start.
        Edit("ContentFile")->setText(App() + "/" + QString(300, 'x') + ".txt");
        window_->SaveProject();
        Find<QLabel>("lblBuildStatus")->setText("A feed could not be read.");
        window_->LoadProject("Long");
        QCOMPARE(Find<QLabel>("lblBuildStatus")->text(), QString());
        QCOMPARE(Edit("ContentFile")->cursorPosition(), 0);
        Find<QLabel>("lblBuildStatus")->setText("A feed could not be read.");
        ui_.answers = { false };
        Click("btnCreateNewProject");
        QCOMPARE(Find<QLabel>("lblBuildStatus")->text(), QString());
        // Unlike the delete question, this question's Enter answer is Yes.
        QCOMPARE(ui_.enterAnswers, QList<UiServices::Answer>({ UiServices::Answer::Yes }));
    }

    void createNewProjectWithBlankNameStillResets()
    {
        // With Yes but a blank name, the save warns, yet the form is still reset.
        Edit("HeaderTitle")->setText("kept?");
        ui_.answers = { true };
        Click("btnCreateNewProject");
        QCOMPARE(ui_.messages,
            QStringList({ "Warning|Please enter a valid project title in the Step 1 - Basic tab!|warning" }));
        QCOMPARE(Edit("HeaderTitle")->text(), QString());
    }

    void buildShowsProgressAndLocksItsButtons()
    {
        PrepareSmallBuild();
        QList<int> seen;
        QStringList locked;
        auto* bar = Find<QProgressBar>("PBar");
        // Each progress update records its value and the enabled state of both buttons as digits,
        // so "00" means both were disabled at that moment.
        connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            seen.append(value);
            locked.append(QString("%1%2")
                              .arg(Find<QPushButton>("btnSaveAndCreatePages")->isEnabled())
                              .arg(Find<QPushButton>("btnRunProject")->isEnabled()));
        });
        Click("btnSaveAndCreatePages");
        QCOMPARE(
            ui_.messages, QStringList({ "Information|Approximately 3 page(s) were created.|information" }));
        // The bar shows the latest state it was told (a build this small may end before the
        // first showing), and ends at 0; the buttons stay locked meanwhile.
        QCOMPARE(bar->value(), 0);
        // Every update seen had both buttons locked. The list may be empty if the build ends
        // before any update is shown.
        QCOMPARE(locked, QStringList(seen.size(), "00"));
        QCOMPARE(Find<QPushButton>("btnSaveAndCreatePages")->isEnabled(), true);
        QCOMPARE(Find<QPushButton>("btnRunProject")->isEnabled(), true);
        // The build writes index.html into the output folder.
        QCOMPARE(QFile::exists(App() + "/site/index.html"), true);
        // Saved first, then stamped; the list shows the stamp at once.
        const QString stamp = StoredLastRun(ReadFile(ProjectsFile()), "Small Site");
        QVERIFY(!stamp.isEmpty() && stamp != "N/A");
        // The row shows the same stamp as the file, with no reload.
        QCOMPARE(ProjectRows(), QStringList({ "Small Site|" + stamp + "|" + App() + "/site" }));

        // "Preview A Page" shows the index page.
        Click("btnPreviewOnePage");
        // The preview loads the index page from the output folder as a local file.
        QCOMPARE(Find<TWebPreview>("HTMLPreview")->url(), QUrl::fromLocalFile(App() + "/site/index.html"));
        QVERIFY(!PreviewPageText(*Find<TWebPreview>("HTMLPreview")).isEmpty());
    }

    void buildTakesSettingsAtItsStart()
    {
        PrepareSmallBuild();
        // Clicks during the build change the controls, not the build.
        bool changed = false;
        // At the first positive progress value the controls are changed once. The build must still
        // make 3 pages and never create the new folder.
        connect(Find<QProgressBar>("PBar"), &QProgressBar::valueChanged, this, [&](int value) {
            if (value > 0 && !changed) {
                changed = true;
                Edit("CharsPerPage")->setText("100");
                Edit("OutputLocation")->setText(App() + "/elsewhere");
            }
        });
        Click("btnSaveAndCreatePages");
        QCOMPARE(
            ui_.messages, QStringList({ "Information|Approximately 3 page(s) were created.|information" }));
        QCOMPARE(QDir(App() + "/elsewhere").exists(), false);
    }

    void buildStopsOnBlankNameAndOnChecks()
    {
        PrepareSmallBuild();
        // Order of checks: a blank name stops before saving, and so do control characters, so
        // neither leaves a row. A bad page size is saved first and then stops the build.
        Edit("ProjectName")->setText("");
        Click("btnSaveAndCreatePages");
        QCOMPARE(ui_.messages,
            QStringList({ "Warning|Please enter a valid project title in the Step 1 - Basic tab!|warning" }));
        QCOMPARE(QDir(App() + "/site").exists(), false);
        ui_.messages.clear();
        // A name is one line of plain text.
        Edit("ProjectName")->setText("Tab\there");
        Click("btnSaveAndCreatePages");
        QCOMPARE(ui_.messages,
            QStringList({ "Warning|Please enter a project title without line breaks, tabs or other control "
                          "characters!|warning" }));
        QCOMPARE(QDir(App() + "/site").exists(), false);
        QCOMPARE(ProjectRows(), QStringList());
        ui_.messages.clear();
        Edit("ProjectName")->setText("Checked");
        Edit("CharsPerPage")->setText("abc");
        Click("btnSaveAndCreatePages");
        QCOMPARE(ui_.messages,
            QStringList({ "Warning|Please enter a valid number of characters/words per page!|warning" }));
        // Saved even though the build stopped.
        QCOMPARE(ProjectRows().size(), 1);
        QCOMPARE(Find<QPushButton>("btnSaveAndCreatePages")->isEnabled(), true);
    }

    // Projects.ini that can't be written: the box shows the file, the system's reason and what
    // to check, line by line.
    void saveThatCannotWriteShowsTheFileAndTheReason()
    {
        Edit("ProjectName")->setText("Kept");
        // A folder that can be read but not written stops the file from being created. Write
        // access comes back right after the click so the folder can still be removed at cleanup.
        QFile::setPermissions(App(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Click("btnSave4");
        QFile::setPermissions(
            App(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(ui_.messages,
            QStringList(
                { "Warning|Leafwright is unable to write to the PROJECTS.INI file.\n\"" + ProjectsFile()
                    + "\": Permission denied\nCheck that you may write to this file and to its folder, that "
                      "the disk "
                      "has free space, and that no other program is holding the file.|warning" }));
        QCOMPARE(QFile::exists(ProjectsFile()), false);

        // A delete that can't be written keeps the project and its row.
        ui_.messages.clear();
        // With the folder writable again, this save creates the row used by the delete below.
        Click("btnSave4");
        QCOMPARE(ProjectRows().size(), 1);
        ui_.messages.clear();
        QFile::setPermissions(App(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        SelectProject(0);
        ui_.answers = { true };
        Click("btnDeleteProject");
        QFile::setPermissions(
            App(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(ui_.messages.size(), 1);
        QVERIFY2(ui_.messages[0].contains("Permission denied"), qPrintable(ui_.messages[0]));
        QCOMPARE(ProjectRows().size(), 1);
    }

    // However many pages, the window shows a build's progress at most about 30 times a second.
    void progressIsShownAtMostThirtyTimesASecond()
    {
        PrepareSmallBuild();
        // 20002 characters at 2 per page give 10001 pages, so the message starts with
        // "Approximately 100".
        WriteFile(App() + "/article.txt", QByteArray(20000, 'a') + "\r\n");
        Edit("CharsPerPage")->setText("2");
        int shown = 0;
        connect(Find<QProgressBar>("PBar"), &QProgressBar::valueChanged, this, [&] { ++shown; });
        QElapsedTimer clock;
        clock.start();
        Click("btnSaveAndCreatePages");
        const qint64 ms = clock.elapsed();
        QCOMPARE(ui_.messages.size(), 1);
        QVERIFY2(ui_.messages[0].startsWith("Information|Approximately 100"), qPrintable(ui_.messages[0]));
        qInfo("%d progress updates shown in %lld ms", shown, static_cast<long long>(ms));
        // The bound allows one update per 30 ms plus 3 spare. For example, 600 ms allows at most
        // 23.
        QVERIFY2(shown >= 1 && shown <= ms / 30 + 3,
            qPrintable(QString("%1 updates in %2 ms").arg(shown).arg(ms)));
    }

    // "Run Project" builds the selected project as saved, into its own folder, and stamps it.
    void runProjectBuildsTheSelectedSavedProject()
    {
        PrepareSmallBuild();
        // Two saved projects: "Small Site" at 4 characters per page and "Other" at 2 with its own
        // folder.
        window_->SaveProject();
        Edit("ProjectName")->setText("Other");
        Edit("CharsPerPage")->setText("2");
        Edit("OutputLocation")->setText(App() + "/other");
        window_->SaveProject();
        // The window shows "Small Site" again, with a change not saved.
        Edit("ProjectName")->setText("Small Site");
        Edit("CharsPerPage")->setText("abc");
        Edit("OutputLocation")->setText(App() + "/site");

        // Row 1 is "Other", while the window shows "Small Site". No question is asked, and the
        // build uses Other's stored settings: 10 characters at 2 per page give 5 pages.
        SelectProject(1);
        Click("btnRunProject");
        QCOMPARE(
            ui_.messages, QStringList({ "Information|Approximately 5 page(s) were created.|information" }));
        QCOMPARE(ui_.questions, QStringList());
        QCOMPARE(QFile::exists(App() + "/other/index.html"), true);
        QCOMPARE(QFile::exists(App() + "/site/index.html"), false);
        const QString stamp = StoredLastRun(ReadFile(ProjectsFile()), "Other");
        QVERIFY(!stamp.isEmpty() && stamp != "N/A");
        // Only the project that was built gets a stamp, and the other keeps "N/A".
        QCOMPARE(StoredLastRun(ReadFile(ProjectsFile()), "Small Site"), QString("N/A"));
        QCOMPARE(Edit("CharsPerPage")->text(), QString("abc"));
    }

    // The project shown with changes not saved: Cancel builds nothing, No the saved settings,
    // Yes saves the changes and builds them.
    void runProjectAsksAboutUnsavedChanges()
    {
        PrepareSmallBuild();
        window_->SaveProject();
        Edit("CharsPerPage")->setText("abc");
        SelectProject(0);
        const QString question = "Save Changes|The project \"Small Site\" has changes that are not saved. "
                                 "Save them before building?|question";
        // The fake takes three-way answers from choices. Cancel builds nothing and shows nothing.
        ui_.choices = { UiServices::Answer::Cancel };
        Click("btnRunProject");
        QCOMPARE(ui_.questions, QStringList({ question }));
        QCOMPARE(ui_.messages, QStringList());
        QCOMPARE(QFile::exists(App() + "/site/index.html"), false);

        // No builds the stored settings, 4 per page giving 3 pages, and leaves the file unchanged.
        ui_.choices = { UiServices::Answer::No };
        Click("btnRunProject");
        QCOMPARE(
            ui_.messages, QStringList({ "Information|Approximately 3 page(s) were created.|information" }));
        QCOMPARE(ReadFile(ProjectsFile()).contains("CharsPerPage=4"), true);

        ui_.messages.clear();
        // Yes saves "abc" first, and the build then stops on the page-size check.
        ui_.choices = { UiServices::Answer::Yes };
        Click("btnRunProject");
        QCOMPARE(ui_.messages,
            QStringList({ "Warning|Please enter a valid number of characters/words per page!|warning" }));
        QCOMPARE(ReadFile(ProjectsFile()).contains("CharsPerPage=abc"), true);
    }

    void buildErrorIsShownAndButtonsComeBack()
    {
        PrepareSmallBuild();
        // The output folder can't be created: a file stands in its place.
        WriteFile(App() + "/site", "not a folder");
        Click("btnSaveAndCreatePages");
        QCOMPARE(ui_.messages.size(), 1);
        // The error uses its own title and icon and names the folder, and both buttons are enabled
        // again.
        QVERIFY2(ui_.messages[0].startsWith("Leafwright|"), qPrintable(ui_.messages[0]));
        QVERIFY2(ui_.messages[0].endsWith("|error"), qPrintable(ui_.messages[0]));
        QVERIFY2(ui_.messages[0].contains(App() + "/site"), qPrintable(ui_.messages[0]));
        QCOMPARE(Find<QPushButton>("btnSaveAndCreatePages")->isEnabled(), true);
        QCOMPARE(Find<QPushButton>("btnRunProject")->isEnabled(), true);
    }

    void unreadableProjectsFileAtStartAndOnEdit()
    {
        Edit("ProjectName")->setText("Kept");
        window_->SaveProject();
        // A folder where the file should be can't be read, not even by root.
        QVERIFY(QFile::rename(ProjectsFile(), App() + "/Projects.bak"));
        QVERIFY(QDir().mkdir(ProjectsFile()));
        SelectProject(0);
        Edit("HeaderTitle")->setText("unchanged");
        // Edit fails with an error naming the file and leaves the controls unchanged.
        Click("btnEditProject");
        QCOMPARE(ui_.messages.size(), 1);
        QVERIFY2(ui_.messages[0].startsWith("Leafwright|") && ui_.messages[0].contains("Projects.ini"),
            qPrintable(ui_.messages[0]));
        QCOMPARE(Edit("HeaderTitle")->text(), QString("unchanged"));
        // Delete keeps its row when the store can't be opened.
        ui_.answers = { true };
        // Delete is confirmed, but the store cannot be opened, so the row stays.
        Click("btnDeleteProject");
        QCOMPARE(ProjectRows().size(), 1);

        ui_.messages.clear();
        // A new window reports the unreadable store once and lists nothing.
        Restart();
        QCOMPARE(ui_.messages.size(), 1);
        QVERIFY2(ui_.messages[0].startsWith("Leafwright|"), qPrintable(ui_.messages[0]));
        QCOMPARE(ProjectRows(), QStringList());
    }

    void launchers()
    {
        const QString app = App();
        // The folders are opened when they are there (a missing one is named in a warning).
        QVERIFY(QDir().mkpath(app + "/Themes/Images"));
        QVERIFY(QDir().mkpath(app + "/Sample/Welcome"));
        WriteFile(app + "/Sample/Welcome/index.html", "<p>welcome</p>");
        QTest::mouseClick(Find<QWidget>("Image1"), Qt::LeftButton);
        Click("btnViewTemplates");
        Click("btnViewSamples");
        Click("btnPurchaseTemplates");
        Click("btnSeeHeaderLogos");
        // With the tool file next to the program, FTP starts it and opens nothing.
        WriteFile(app + "/FTP.exe", "tool");
        Click("btnFTP");
        QCOMPARE(ui_.opened,
            QStringList({ app + "/Sample/Welcome/index.html", app + "/Themes", app + "/Sample",
                app + "/Sample/Welcome/index.html", app + "/Themes/Images" }));
        QCOMPARE(ui_.started, QStringList({ app + "/FTP.exe" }));
        QCOMPARE(Find<QWidget>("Image1")->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ui_.messages, QStringList());
    }

    // Without an FTP.exe beside the program, "FTP" opens the Publish dialog on the project's
    // site; the destination it ends with becomes the project's.
    void ftpWithoutToolOpensThePublishDialog()
    {
        Edit("OutputLocation")->setText(App() + "/site");
        QString shownSite;
        // The single shot runs inside the publish dialog's modal loop. It records the label that
        // shows the site folder, fills address and user, and closes.
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QString("PublishForm"));
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text() == App() + "/site")
                    shownSite = label->text();
            dialog->findChild<QLineEdit*>("editAddress")->setText("sftp://example.org/www");
            dialog->findChild<QLineEdit*>("editUser")->setText("ann");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        });
        Click("btnFTP");
        QCOMPARE(shownSite, App() + "/site");
        QCOMPARE(ui_.started, QStringList());
        // The user name is put in front of the host in the stored destination.
        QCOMPARE(window_->CurrentSettings().PublishTo, std::string("sftp://ann@example.org/www"));
    }

    void templatePreview()
    {
        // A blank template path warns and opens nothing.
        Edit("PageTemplate")->setText(" \t");
        Click("btnPreviewPageTemplate");
        QCOMPARE(ui_.messages, QStringList({ "Warning|Please enter a valid page template!|warning" }));
        QCOMPARE(ui_.opened, QStringList());
        // A non-blank path is handed over untrimmed, even when the file is missing.
        Edit("PageTemplate")->setText(" /no/such/page.html ");
        Click("btnPreviewPageTemplate");
        QCOMPARE(ui_.opened, QStringList({ " /no/such/page.html " }));
    }

    void browseButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        // The folder is relative to the application folder. An empty folder means the application
        // folder itself.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("filter");
        QTest::newRow("content") << "btnOpenContentFile"
                                 << "ContentFile"
                                 << ""
                                 << "All documents (*.doc *.docx *.odt *.rtf *.txt)";
        QTest::newRow("template") << "btnOpenPageTemplate"
                                  << "PageTemplate"
                                  << "/Themes"
                                  << "HTML documents (*.htm *.html)";
        QTest::newRow("logo") << "btnSelectHeaderLogo"
                              << "HeaderLogo"
                              << "/Themes/Images"
                              << "Known images (*.gif *.jpg *.jpeg)";
    }
    void browseButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, folder);
        QFETCH(QString, filter);
        QLineEdit* edit = Edit(qPrintable(field));
        edit->setText("old|value");
        // An empty answer acts as a cancel and leaves the field's text unchanged.
        ui_.fileAnswers = { QString() };
        Click(qPrintable(button));
        QCOMPARE(edit->text(), QString("old|value"));
        ui_.fileAnswers = { "/chosen/file" };
        Click(qPrintable(button));
        QCOMPARE(edit->text(), QString("/chosen/file"));
        // The same folder every time, also after a file elsewhere was chosen.
        Click(qPrintable(button));
        // All three dialogs, including the one that was cancelled, start in the same folder with
        // the same filter.
        const QString asked = "Open|" + App() + folder + "|" + filter;
        QCOMPARE(ui_.fileDialogs, QStringList({ asked, asked, asked }));
    }

    void outputFolderDialog()
    {
        Edit("OutputLocation")->setText("old");
        // No folder answer is queued for the first click, so the field keeps "old".
        Click("btnOutputLocation");
        QCOMPARE(Edit("OutputLocation")->text(), QString("old"));
        ui_.folderAnswers = { "/new/folder" };
        Click("btnOutputLocation");
        QCOMPARE(Edit("OutputLocation")->text(), QString("/new/folder"));
        QCOMPARE(ui_.folderDialogs, QStringList({ "Select Folder", "Select Folder" }));
    }

    void previewOfMissingIndexIsReportedInTheViewer()
    {
        Edit("OutputLocation")->setText(App() + "/nothing");
        // A missing index shows no message box, and the preview's own text names the missing path.
        Click("btnPreviewOnePage");
        QCOMPARE(ui_.messages, QStringList());
        QVERIFY(PreviewPageText(*Find<TWebPreview>("HTMLPreview")).contains(App() + "/nothing/index.html"));
    }

    void previewFindsImagesBesideTheIndex()
    {
        QDir().mkpath(App() + "/out/Images");
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(App() + "/out/Images/logo.png"));
        WriteFile(
            App() + "/out/index.html", "<html><body><p>Index</p><img src=\"Images/logo.png\"></body></html>");
        // The trailing slash checks that the index path is still formed correctly. The image is
        // referenced relative to the index.
        Edit("OutputLocation")->setText(App() + "/out/");
        Click("btnPreviewOnePage");
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The Build step is shown so that the preview is on screen and paints.
        Find<QTabWidget>("MainPages")->setCurrentIndex(3);
        auto* preview = Find<TWebPreview>("HTMLPreview");
        QCOMPARE(PreviewPageText(*preview).contains("Index"), true);
        // The picture beside the index shows: some of the view is its green.
        const auto greenShows = [preview] {
            const QImage shown = preview->grab().toImage();
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixel(x, y) == qRgb(0, 255, 0))
                        return true;
            return false;
        };
        // Waits up to 20 seconds for the page and its image to load.
        QTRY_VERIFY_WITH_TIMEOUT(greenShows(), 20000);
    }

    void dialogsReplaceTheirField()
    {
        // Each dialog is answered with OK from inside its own loop.
        const auto acceptNextDialog = [] {
            // Scheduled before the click so it fires inside the dialog's own exec loop and accepts
            // whatever modal widget is active.
            QTimer::singleShot(0, [] {
                if (QWidget* dialog = QApplication::activeModalWidget())
                    QMetaObject::invokeMethod(dialog, "accept");
            });
        };
        Memo("BottomLinks")->setPlainText("<b>x</b>");
        acceptNextDialog();
        Click("btnHTMLEditor");
        // Accepting the HTML editor adds a line break after the text it was given.
        QCOMPARE(Memo("BottomLinks")->toPlainText(), QString("<b>x</b>\n"));

        WriteFile(App() + "/a.txt", "one\r\n");
        Edit("ContentFile")->setText(App() + "/a.txt");
        acceptNextDialog();
        Click("btnSelectMoreContentFiles");
        // Accepting the multiple-files dialog keeps the single file that was listed.
        QCOMPARE(Edit("ContentFile")->text(), App() + "/a.txt");

        Memo("FormCode")->setPlainText("pasted");
        const auto rejectNextDialog = [] {
            QTimer::singleShot(0, [] {
                if (QWidget* dialog = QApplication::activeModalWidget())
                    QMetaObject::invokeMethod(dialog, "reject");
            });
        };
        // Rejecting the form builder keeps the pasted text.
        rejectNextDialog();
        Click("btnFormBuilder");
        QCOMPARE(Memo("FormCode")->toPlainText(), QString("pasted"));
        // OK replaces the whole field with the form; the same dialog serves every opening.
        acceptNextDialog();
        Click("btnFormBuilder");
        // One THTMLForm child after both openings, and the memo holds exactly what it builds.
        const QList<THTMLForm*> builders = window_->findChildren<THTMLForm*>();
        QCOMPARE(builders.size(), 1);
        QCOMPARE(Memo("FormCode")->toPlainText(), builders[0]->BuildFormHTML());
        QCOMPARE(ui_.messages, QStringList());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
