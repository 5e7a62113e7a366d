/*
 * The main window places a banner above an outer tab widget (project settings, saved projects,
 * useful resources), and the settings tab holds an inner tab widget with the four wizard steps,
 * whose previous and next signals move between its tabs. Settings flow through one
 * ProjectSettings: CurrentSettings has every step write its part into it, and LoadProject hands a
 * loaded one to every step. Each action makes a fresh ProjectStore over the user folder to save,
 * list, load or delete projects, and its warnings show as message boxes. A build locks the build
 * buttons, shows a modal status box, and runs BuildPages on its own thread while the window keeps
 * answering events. The build's messages and any failure are shown only after the status box is
 * gone.
 */
#include "app/TLeafwrightForm.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/TBannerImage.h"
#include "app/TBuildPagesStep.h"
#include "app/TGeneralSettingsStep.h"
#include "app/TLinksFormStep.h"
#include "app/TPublishForm.h"
#include "app/TRssFeedsStep.h"
#include "app/TSavedProjectsPage.h"
#include "app/TUsefulResourcesPage.h"
#include "app/TWindowBuildReporter.h"
#include "app/WindowFolders.h"
#include "base/LeafwrightError.h"
#include "base/TextCase.h"
#include "builder/PageBuilder.h"
#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"
#include "ui/WindowCentring.h"

using namespace leafwright;

// Resources of a static library are registered by hand, outside any namespace.
static void RegisterResources()
{
    Q_INIT_RESOURCE(leafwright);
}

namespace {

// Keeps the buttons that start a build disabled for the life of one build.
class BuildButtonsLock {
public:
    // Each button is disabled at once. It is kept through a QPointer, so a button destroyed during
    // the build is skipped when the buttons are enabled again.
    explicit BuildButtonsLock(std::initializer_list<QWidget*> buttons)
    {
        for (QWidget* button : buttons) {
            buttons_.append(button);
            button->setEnabled(false);
        }
    }
    ~BuildButtonsLock()
    {
        for (const QPointer<QWidget>& button : buttons_)
            if (button)
                button->setEnabled(true);
    }
    BuildButtonsLock(const BuildButtonsLock&) = delete;
    BuildButtonsLock& operator=(const BuildButtonsLock&) = delete;

private:
    QList<QPointer<QWidget>> buttons_;
};

// The busy cursor over the program for the life of one build.
class BusyCursor {
public:
    // The override cursor is pushed once and popped once, so the cursor from before the build
    // comes back, even when the build throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A tab page holding one fixed-size panel at its top left.
QWidget* TabPage(QWidget* panel)
{
    // The page takes ownership of the panel through setParent; it has no layout, so the panel
    // keeps its fixed size.
    auto* page = new QWidget;
    panel->setParent(page);
    panel->move(0, 0);
    return page;
}

// Whether saving `shown` would store what `saved` holds (the name as the list spells it).
bool SameSavedSettings(ProjectSettings shown, const ProjectSettings& saved)
{
    // shown is a copy, and its name is overwritten with the stored spelling. A name that SameText
    // matched but that is spelled differently is not counted as a change.
    shown.ProjectName = saved.ProjectName;
    return shown == saved;
}

} // namespace

// Uses one folder, through SingleFolder, for every data folder.
TLeafwrightForm::TLeafwrightForm(const std::filesystem::path& appFolder, QWidget* parent)
    : TLeafwrightForm(leafwright::SingleFolder(appFolder), parent)
{
}

TLeafwrightForm::TLeafwrightForm(leafwright::DataFolders folders, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , folders_(std::move(folders))
{
    // The resources are registered before the style sheet is read from them below.
    RegisterResources();
    setObjectName(QStringLiteral("LeafwrightForm"));
    setWindowTitle(QStringLiteral("Leafwright"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setFixedSize(656, 589);
    QFile skin(QStringLiteral(":/leafwright/leafwright.qss"));
    // If the skin cannot be opened, the window keeps the default look.
    if (skin.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(skin.readAll()));

    Image1 = new TBannerImage(this);

    BigPages = new QTabWidget(this);
    BigPages->setObjectName(QStringLiteral("BigPages"));
    BigPages->setGeometry(8, 156, 641, 425);
    BigPages->setTabPosition(QTabWidget::South);
    // The cut corners of the bottom tabs are drawn by the skin.
    BigPages->setDocumentMode(false);

    // The steps and pages are all made before ConnectPages, which connects signals of buildStep_,
    // savedProjects_ and Image1.
    QWidget* settingsPage = BuildSettingsPage();
    savedProjects_ = new TSavedProjectsPage;
    auto* resourcesPage = new TUsefulResourcesPage(folders_.userFolder);

    BigPages->addTab(settingsPage, QStringLiteral("Project Settings"));
    BigPages->addTab(TabPage(savedProjects_), QStringLiteral("Saved Projects"));
    BigPages->addTab(resourcesPage, QStringLiteral("Useful Resources"));

    ConnectPages();

    CentreOnScreen(*this);

    // An unreadable Projects.ini is reported and the window opens with an empty list.
    RunGuarded(this, [this] { FillProjectsList(); });
}

QWidget* TLeafwrightForm::BuildSettingsPage()
{
    auto* settingsPage = new QWidget;
    MainPages = new QTabWidget(settingsPage);
    MainPages->setObjectName(QStringLiteral("MainPages"));
    MainPages->setGeometry(8, 11, 625, 385);
    generalStep_ = new TGeneralSettingsStep(folders_);
    feedsStep_ = new TRssFeedsStep(folders_.FeedCacheFolder());
    linksStep_ = new TLinksFormStep;
    buildStep_ = new TBuildPagesStep(folders_);
    // The order of steps_ is the order of the tabs. Each lambda captures its own index by value,
    // so step 2's nextStep shows tab 3, "Build Your Pages".
    steps_ = { generalStep_, feedsStep_, linksStep_, buildStep_ };
    // "&&" shows one literal ampersand on the tab.
    const QString stepTitles[] = { QStringLiteral("General Settings"), QStringLiteral("RSS Feeds"),
        QStringLiteral("Links && Form"), QStringLiteral("Build Your Pages") };
    for (int step = 0; step < steps_.size(); ++step) {
        MainPages->addTab(TabPage(steps_[step]), stepTitles[step]);
        connect(steps_[step], &TWizardStep::previousStep, this,
            [this, step] { MainPages->setCurrentIndex(step - 1); });
        connect(steps_[step], &TWizardStep::nextStep, this,
            [this, step] { MainPages->setCurrentIndex(step + 1); });
    }
    return settingsPage;
}

void TLeafwrightForm::ConnectPages()
{
    connect(Image1, &TBannerImage::clicked, this, Guarded(this, [this] { OpenWelcomePage(this, folders_); }));

    connect(buildStep_, &TBuildPagesStep::saveRequested, this, Guarded(this, [this] { btnSave4Click(); }));
    connect(buildStep_, &TBuildPagesStep::buildRequested, this,
        Guarded(this, [this] { btnSaveAndCreatePagesClick(); }));
    connect(
        buildStep_, &TBuildPagesStep::publishRequested, this, Guarded(this, [this] { OpenPublishDialog(); }));
    connect(buildStep_, &TBuildPagesStep::previewRequested, this,
        Guarded(this, [this] { buildStep_->ShowIndexPage(generalStep_->outputLocation()); }));
    connect(savedProjects_, &TSavedProjectsPage::runRequested, this,
        Guarded(this, [this] { btnRunProjectClick(); }));
    connect(savedProjects_, &TSavedProjectsPage::editRequested, this,
        Guarded(this, [this] { btnEditProjectClick(); }));
    connect(savedProjects_, &TSavedProjectsPage::deleteRequested, this,
        Guarded(this, [this] { btnDeleteProjectClick(); }));
    connect(savedProjects_, &TSavedProjectsPage::createRequested, this,
        Guarded(this, [this] { btnCreateNewProjectClick(); }));
}

void TLeafwrightForm::setFormBuilder(THTMLForm* form)
{
    linksStep_->setFormBuilder(form);
}

WarningSink TLeafwrightForm::Warnings()
{
    // Each call gives a new sink that shows a warning box over this window.
    return [this](const std::string& text) {
        UiServices::instance().ShowMessage(
            this, QStringLiteral("Warning"), FromCore(text), UiServices::Icon::Warning);
    };
}

ProjectSettings TLeafwrightForm::CurrentSettings() const
{
    ProjectSettings settings;
    // Each step writes only its own fields, in the order of steps_.
    for (const TWizardStep* step : steps_)
        step->TakeSettings(settings);
    return settings;
}

void TLeafwrightForm::FillProjectsList()
{
    // The list is emptied first, so if ListProjects throws, the list shows empty rather than stale
    // rows.
    savedProjects_->SetRows({});
    ProjectStore store(folders_.userFolder, Warnings());
    savedProjects_->SetRows(store.ListProjects());
}

SaveOutcome TLeafwrightForm::SaveProject()
{
    const ProjectSettings settings = CurrentSettings();
    ProjectStore store(folders_.userFolder, Warnings());
    // The store is handed a callback that adds the project's row, unless it is already listed.
    const SaveOutcome outcome = store.SaveProject(settings, [this, &settings] {
        savedProjects_->AppendUnlessListed(settings.ProjectName, settings.OutputLocation);
    });
    // Only a written project has its row read back; any other outcome leaves the list as it is.
    if (outcome == SaveOutcome::Written)
        RefreshProjectRow(settings.ProjectName);
    return outcome;
}

void TLeafwrightForm::RefreshProjectRow(const std::string& name)
{
    // The whole list is read again, and only the first row whose name SameText matches is
    // refreshed. If no row matches, nothing changes.
    for (const ProjectRow& row : ProjectStore(folders_.userFolder, Warnings()).ListProjects())
        if (SameText(row.name, name)) {
            savedProjects_->RefreshRow(row);
            return;
        }
}

void TLeafwrightForm::LoadProject(const std::string& name)
{
    ProjectStore store(folders_.userFolder, Warnings());
    const ProjectSettings settings = store.LoadProject(name);
    for (TWizardStep* step : steps_) {
        step->PutSettings(settings);
        // A long value shows its start, as typed, not its end.
        for (QLineEdit* edit : step->findChildren<QLineEdit*>())
            edit->setCursorPosition(0);
    }
    // What the status line said was about the project shown before.
    buildStep_->statusLabel()->clear();
}

void TLeafwrightForm::ResetSettings()
{
    // Reset, not StartOver: every field is emptied, the build step's HeaderOnPage too.
    for (TWizardStep* step : steps_)
        step->Reset();
    buildStep_->statusLabel()->clear();
}

namespace {

// The build's status box: modal to the window, so nothing changes under the build; it shows
// once the build has taken a moment, and its Cancel stops the build.
std::unique_ptr<QProgressDialog> MakeStatusBox(QWidget* window)
{
    // A range of 0 to 0 shows a busy indicator. With auto reset and auto close off, the box stays
    // until RunBuild destroys it.
    auto status = std::make_unique<QProgressDialog>(
        QStringLiteral("Reading the content..."), QStringLiteral("Cancel"), 0, 0, window);
    status->setObjectName(QStringLiteral("BuildStatus"));
    status->setWindowTitle(QStringLiteral("Building Pages"));
    status->setWindowModality(Qt::WindowModal);
    status->setAutoReset(false);
    status->setAutoClose(false);
    // Wide enough for its title in any window manager's frame and for a document's name.
    status->setMinimumWidth(360);
    status->setMinimumDuration(300);
    // The box's own timer starts only once a value is set; a build converting a document sets none.
    QTimer::singleShot(300, status.get(), &QProgressDialog::show);
    return status;
}

// Runs `build` on a thread of its own, so the window keeps painting through a document's
// conversion, and answers the window's events until it ends; what it threw, if anything.
std::exception_ptr RunOffThread(const std::function<void()>& build, TWindowBuildReporter& reporter)
{
    // failure is written on the builder thread but read only after join. done is atomic because
    // the window's thread polls it.
    std::exception_ptr failure;
    std::atomic<bool> done { false };
    QEventLoop untilDone;
    // If the build ends before exec starts, the queued quit is still handled once the loop runs,
    // so the loop does not hang.
    std::thread builder([&] {
        try {
            build();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
        QMetaObject::invokeMethod(&untilDone, &QEventLoop::quit, Qt::QueuedConnection);
    });
    untilDone.exec();
    // The loop also ends when the program is asked to quit: the build is then stopped.
    if (!done.load())
        reporter.RequestStop();
    // Events keep being handled, 50 ms at a time, until the stopped build has really finished.
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Joined before returning, since destroying a joinable std::thread ends the program.
    builder.join();
    return failure;
}

} // namespace

void TLeafwrightForm::RunBuild(const ProjectSettings& settings, const std::string& projectName)
{
    // The lock lives for the whole method, so the buttons stay disabled while the build's messages
    // are shown.
    const BuildButtonsLock lock { buildStep_->buildButton(), savedProjects_->runButton() };
    std::vector<TWindowBuildReporter::Message> messages;
    std::exception_ptr failure;
    {
        const BusyCursor busy;
        const std::unique_ptr<QProgressDialog> status = MakeStatusBox(this);
        TWindowBuildReporter reporter(buildStep_->progressBar(), status.get(), buildStep_->statusLabel());
        // Cancel, Escape and closing the box all stop the build.
        const auto stop = [&reporter, &status] {
            reporter.RequestStop();
            status->setLabelText(QStringLiteral("Stopping..."));
        };
        connect(status.get(), &QProgressDialog::canceled, this, stop);
        connect(status.get(), &QDialog::rejected, this, stop);
        // BuildPages reports through the reporter, which drives the step's progress bar, the
        // status box and the status line.
        failure = RunOffThread([&] { BuildPages(settings, projectName, folders_, reporter); }, reporter);
        reporter.Show();
        messages = reporter.TakeMessages();
        // The status box goes before any box of the build shows, so none waits behind it.
    }
    // The range of 0 to 100 sets a fixed range on the step's progress bar again, and a failed
    // build leaves it at 0.
    buildStep_->progressBar()->setRange(0, 100);
    if (failure)
        buildStep_->progressBar()->setValue(0);
    // The saved project's row is refreshed whether the build succeeded or not.
    RefreshProjectRow(projectName);
    // The window is brought back to the front now that the modal status box is gone.
    activateWindow();
    for (const TWindowBuildReporter::Message& message : messages)
        UiServices::instance().ShowMessage(this, message.title, message.text, message.icon);
    if (failure)
        ReportBuildFailure(failure, settings.OutputLocation);
}

void TLeafwrightForm::ReportBuildFailure(const std::exception_ptr& failure, const std::string& outputFolder)
{
    // Only a cancellation is handled here; any other exception rethrown leaves this method and
    // RunBuild.
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCancelled&) {
        buildStep_->progressBar()->setValue(0);
        buildStep_->statusLabel()->setText(QStringLiteral("The build was cancelled."));
        UiServices::instance().ShowMessage(this, QStringLiteral("Information"),
            QStringLiteral("The build was cancelled. The site in \"%1\" is as it was before the build.")
                .arg(FromCore(outputFolder)),
            UiServices::Icon::Information);
    }
}

void TLeafwrightForm::btnSave4Click()
{
    // The confirmation shows only when the project was written.
    if (SaveProject() == SaveOutcome::Written)
        UiServices::instance().ShowMessage(this, QStringLiteral("Information"),
            QStringLiteral("Project has been saved!"), UiServices::Icon::Information);
}

void TLeafwrightForm::OpenPublishDialog()
{
    const ProjectSettings settings = CurrentSettings();
    // The dialog opens with the fields as they stand now, not as saved.
    TPublishForm dialog(
        FromCore(settings.OutputLocation), FromCore(settings.PublishTo), folders_.userFolder, this);
    dialog.setProjectName(FromCore(settings.ProjectName));
    dialog.exec();
    // The dialog's address is stored however the dialog was closed.
    buildStep_->setPublishTo(dialog.address());
}

void TLeafwrightForm::btnSaveAndCreatePagesClick()
{
    // Only a blank or bad name stops the build. With any other outcome, WriteFailed among them,
    // the build goes on with the fields as shown.
    const SaveOutcome saved = SaveProject();
    if (saved == SaveOutcome::BlankName || saved == SaveOutcome::BadName)
        return;
    // The settings are read again after saving, so the build uses the fields as they are now.
    RunBuild(CurrentSettings(), ToCore(generalStep_->projectName()->text()));
}

void TLeafwrightForm::btnRunProjectClick()
{
    // With no row selected, nothing happens.
    const auto name = savedProjects_->SelectedName();
    if (!name)
        return;
    ProjectSettings settings = ProjectStore(folders_.userFolder, Warnings()).LoadProject(*name);
    // The project open in the window with changes not saved yet: the user says which to build.
    const ProjectSettings shown = CurrentSettings();
    // The question is asked only when the window shows the selected project and its fields differ
    // from the stored ones.
    if (SameText(shown.ProjectName, *name) && !SameSavedSettings(shown, settings)) {
        const UiServices::Answer answer = UiServices::instance().AskYesNoCancel(this,
            QStringLiteral("Save Changes"),
            QStringLiteral("The project \"%1\" has changes that are not saved. Save them before building?")
                .arg(FromCore(*name)),
            UiServices::Icon::Question);
        if (answer == UiServices::Answer::Cancel)
            return;
        // Yes saves, then loads the project again, so the build uses what was just stored. No
        // builds the stored version and leaves the window's changes unsaved.
        if (answer == UiServices::Answer::Yes) {
            if (SaveProject() != SaveOutcome::Written)
                return;
            settings = ProjectStore(folders_.userFolder, Warnings()).LoadProject(*name);
        }
    }
    RunBuild(settings, *name);
}

void TLeafwrightForm::btnEditProjectClick()
{
    const auto name = savedProjects_->SelectedName();
    if (!name)
        return;
    // Loads the selected project into the steps.
    LoadProject(*name);
    UiServices::instance().ShowMessage(this, QStringLiteral("Information"),
        QStringLiteral("Project loaded successfully!"), UiServices::Icon::Information);
}

void TLeafwrightForm::btnDeleteProjectClick()
{
    const auto name = savedProjects_->SelectedName();
    if (!name)
        return;
    const QString question
        = QStringLiteral("Are you sure you want to delete the project named \"%1\"?").arg(FromCore(*name));
    // The default answer is No.
    if (!UiServices::instance().AskYesNo(this, QStringLiteral("Confirm Delete"), question,
            UiServices::Icon::Question, UiServices::Answer::No))
        return;
    ProjectStore store(folders_.userFolder, Warnings());
    if (store.DeleteProject(*name) == SaveOutcome::WriteFailed)
        return; // the store's warning says why; the project is still there, and so is its row
    savedProjects_->RemoveSelected();
}

void TLeafwrightForm::btnCreateNewProjectClick()
{
    // The default answer is Yes. The outcome of the save is not checked: the fields are emptied
    // whether or not it was written.
    if (UiServices::instance().AskYesNo(this, QStringLiteral("Save Changes"),
            QStringLiteral("Save changes to the current project before proceeding?"),
            UiServices::Icon::Information, UiServices::Answer::Yes))
        SaveProject();
    ResetSettings();
    // Both tab widgets go back to their first tab, so the empty project starts at General Settings
    // with the name field focused.
    BigPages->setCurrentIndex(0);
    MainPages->setCurrentIndex(0);
    generalStep_->projectName()->setFocus();
}
