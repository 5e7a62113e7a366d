/*
 * Drives the main window through a sample project and saves PNG pictures of it into `folder`: the
 * four wizard steps, the built page's preview, an open drop-down, the HTML editor and the saved
 * projects list. TakeScreenshotTour first swaps in QuietServices so no box or dialog waits for a
 * user. It then saves three extra projects, fills the wizard and builds the sample site, and only
 * then takes the pictures. Controls are found by object name, and Settle and SettlePreviews let
 * queued events and web previews finish before each grab.
 */
#include "tools/TScreenshotTour.h"

#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeView>

#include "app/TLeafwrightForm.h"
#include "dialogs/THTMLEditForm.h"
#include "ui/ErrorBoundary.h"
#include "ui/TWebPreview.h"
#include "ui/UiServices.h"
#include "ui/WebPreviewEngine.h"

namespace {

// Answers every dialog without showing one: questions get no, file and folder choosers give an
// empty path as if cancelled, and Open does nothing.
class QuietServices : public UiServices {
public:
    // Boxes are not shown; their texts go to the error stream, so a failed tour says why.
    void ShowMessage(QWidget*, const QString& title, const QString& text, Icon) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
    bool AskYesNo(QWidget*, const QString&, const QString&, Icon, Answer) override { return false; }
    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString GetExistingDirectory(QWidget*, const QString&) override { return {}; }
    void Open(const QString&) override { }
};

template <class Widget> Widget* Find(TLeafwrightForm& window, const char* name)
{
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    // A control renamed in the form ends the whole tour here, naming the control, rather than
    // letting it go on to grab a wrong picture.
    if (!widget)
        qFatal("No control named %s", name);
    return widget;
}

void Settle()
{
    // Five rounds, since handling one batch of events can post more that must be handled before a
    // grab.
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
}

// Waits until every web preview inside `widget` has drawn its page (at most 20 s).
void SettlePreviews(QWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    // One timer serves all previews, so together they wait at most 20 s, each loop step handling
    // events for up to 50 ms. After that, the wait runs on until 1.5 s from the start, so a page
    // loaded in 0.4 s gets 1.1 s more and a slower one gets none.
    for (TWebPreview* preview : widget.findChildren<TWebPreview*>())
        while (preview->engine() && !preview->engine()->loaded() && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The engine paints a moment after it has loaded.
    while (waited.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void SetText(TLeafwrightForm& window, const char* name, const QString& text)
{
    Find<QLineEdit>(window, name)->setText(text);
}

// Three other projects, so the saved projects' list is not empty.
void SaveOtherProjects(TLeafwrightForm& window)
{
    for (const char* name : { "Garden Journal", "Travel Log", "Kitchen Notes" }) {
        SetText(window, "ProjectName", QString::fromLatin1(name));
        // Each project gets its own output folder in the temporary folder, with spaces turned to
        // dashes: Travel Log goes to Travel-Log.
        SetText(window, "OutputLocation",
            QDir::tempPath() + QStringLiteral("/") + QString::fromLatin1(name).replace(' ', '-'));
        RunGuarded(&window, [&window] { window.SaveProject(); });
    }
}

void FillGeneralSettings(TLeafwrightForm& window, const QString& program, const QString& site)
{
    SetText(window, "ProjectName", QStringLiteral("Home Composting"));
    SetText(window, "ContentFile", program + QStringLiteral("/Sample/Home-Composting.txt"));
    SetText(window, "PageTemplate", program + QStringLiteral("/Themes/Meadow.html"));
    SetText(window, "OutputLocation", site);
    SetText(window, "CharsPerPage", QStringLiteral("2500"));
    SetText(window, "PageBreak", QStringLiteral("[pagebreak]"));
}

void FillFeedsAndLinks(TLeafwrightForm& window)
{
    // The one URL field is filled and added twice, so the feed list gets two entries.
    SetText(window, "RSSURL", QStringLiteral("https://example.org/garden/feed.xml"));
    Find<QPushButton>(window, "btnAddFeed")->click();
    SetText(window, "RSSURL", QStringLiteral("https://example.org/compost/rss"));
    Find<QPushButton>(window, "btnAddFeed")->click();
    Find<QPlainTextEdit>(window, "AffiliateCodes")
        ->setPlainText(QStringLiteral("<a href=\"https://example.org/shop\">Compost bins on sale</a>"));
    Find<QPlainTextEdit>(window, "FormCode")
        ->setPlainText(QStringLiteral("<form action=\"https://example.org/join\" method=\"post\">"
                                      "<input name=\"email\"><input type=\"submit\" value=\"Join\"></form>"));
    Find<QPlainTextEdit>(window, "BottomLinks")
        ->setPlainText(QStringLiteral(
            "<a href=\"index.html\">Home</a> | <a href=\"https://example.org/about\">About</a>"));
    Find<QPlainTextEdit>(window, "KeywordLinks")
        ->setPlainText(QStringLiteral("compost,https://example.org/compost|compost guide\nworms"));
    SetText(window, "editLinkURL", QStringLiteral("https://example.org/worms"));
    SetText(window, "editLinkText", QStringLiteral("worm farms"));
    Find<QPushButton>(window, "btnInsertKeywordLink")->click();
}

// Fills step 4, builds the sample site and shows a page of it in the step's preview.
void BuildSamplePages(TLeafwrightForm& window, const QString& program)
{
    SetText(window, "HeaderTitle", QStringLiteral("Home Composting"));
    SetText(window, "HeaderSlogan", QStringLiteral("Turn kitchen scraps into garden gold"));
    SetText(window, "Prefix", QStringLiteral("compost"));
    SetText(window, "HeaderLogo", program + QStringLiteral("/Themes/Images/garden-journal.jpg"));
    Find<QComboBox>(window, "HeaderOnPage")->setEditText(QStringLiteral("3"));
    Find<QPushButton>(window, "btnSaveAndCreatePages")->click();
    Find<QPushButton>(window, "btnPreviewOnePage")->click();
}

void PictureWizardSteps(TLeafwrightForm& window, const QString& folder)
{
    auto* big = Find<QTabWidget>(window, "BigPages");
    auto* steps = Find<QTabWidget>(window, "MainPages");
    const char* const stepFiles[] = { "step1-general-settings.png", "step2-rss-feeds.png",
        "step3-links-and-form.png", "step4-build-your-pages.png" };
    big->setCurrentIndex(0);
    for (int step = 0; step < 4; ++step) {
        steps->setCurrentIndex(step);
        Settle();
        // Step 4 (index 3) shows the built page in a web preview, so its grab first waits for the
        // page to draw.
        if (step == 3)
            SettlePreviews(window);
        window.grab().save(folder + QLatin1Char('/') + QString::fromLatin1(stepFiles[step]));
    }
    // The built index page in the window's preview, step 4's "Creating Pages" box.
    window.grab().save(folder + QStringLiteral("/built-page-preview.png"));
}

// An open drop-down list: a popup is a window of its own, so the screen is pictured.
void PictureOpenDropDown(TLeafwrightForm& window, const QString& folder)
{
    // window.grab pictures only the window's own widgets, and a popup is a separate window, so
    // this picture grabs the screen instead.
    Find<QTabWidget>(window, "MainPages")->setCurrentIndex(0);
    auto* contentType = Find<QComboBox>(window, "ContentType");
    contentType->setFocus();
    contentType->showPopup();
    Settle();
    // grabWindow with window 0 takes that rectangle of the whole screen, popup included;
    // frameGeometry takes in the window's frame too. With no screen, no picture is saved.
    if (QScreen* screen = window.screen()) {
        const QRect area = window.frameGeometry();
        screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(folder + QStringLiteral("/dropdown-open.png"));
    }
    // Closed again so that the later pictures don't show it.
    contentType->hidePopup();
}

// The HTML editor with its live preview, on the sample's bottom links.
void PictureHtmlEditor(TLeafwrightForm& window, const QString& folder)
{
    // Made on the stack with the window as parent, so it is destroyed when this function returns.
    THTMLEditForm editor(&window);
    editor.setDocumentText(Find<QPlainTextEdit>(window, "BottomLinks")->toPlainText()
        + QStringLiteral("\n<p><b>Bold</b>, <i>italic</i> and <u>underlined</u> text.</p>"));
    editor.show();
    // A key let go in the editor refreshes the preview, as typing does.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
    // sendEvent delivers the release at once to the editor's HTMLMemo control, before events are
    // settled.
    QApplication::sendEvent(editor.findChild<QWidget*>(QStringLiteral("HTMLMemo")), &release);
    Settle();
    SettlePreviews(editor);
    editor.grab().save(folder + QStringLiteral("/html-editor-preview.png"));
    editor.close();
}

void PictureSavedProjects(TLeafwrightForm& window, const QString& folder)
{
    Find<QTabWidget>(window, "BigPages")->setCurrentIndex(1);
    auto* list = Find<QTreeView>(window, "ProjectsList");
    // Selects the fourth row (index 3), so the list needs at least four projects;
    // SaveOtherProjects adds three of them.
    list->setCurrentIndex(list->model()->index(3, 0));
    Settle();
    window.grab().save(folder + QStringLiteral("/saved-projects.png"));
}

} // namespace

void TakeScreenshotTour(
    TLeafwrightForm& window, const std::filesystem::path& programFolder, const QString& folder)
{
    QuietServices quiet;
    // QuietServices stays in use while `services` lives, that is, for the whole tour.
    const ScopedUiServices services(quiet);
    // mkpath creates the folder with any missing parents and succeeds when it already exists.
    QDir().mkpath(folder);
    const QString program = QString::fromStdString(programFolder.string());
    const QString site = QDir::tempPath() + QStringLiteral("/leafwright-sample-site");

    // Order matters: the extra saves leave their values in ProjectName and OutputLocation, which
    // FillGeneralSettings then overwrites, and the pictures come only after the site is built.
    SaveOtherProjects(window);
    FillGeneralSettings(window, program, site);
    FillFeedsAndLinks(window);
    BuildSamplePages(window, program);

    PictureWizardSteps(window, folder);
    PictureOpenDropDown(window, folder);
    PictureHtmlEditor(window, folder);
    PictureSavedProjects(window, folder);
}
