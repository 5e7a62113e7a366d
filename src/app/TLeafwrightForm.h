#pragma once

#include <exception>
#include <filesystem>
#include <string>

#include <QWidget>

#include "base/DataFolders.h"
#include "base/ProjectSettings.h"
#include "store/ProjectStore.h"

class QTabWidget;
class TBannerImage;
class TBuildPagesStep;
class TGeneralSettingsStep;
class THTMLForm;
class TLinksFormStep;
class TRssFeedsStep;
class TSavedProjectsPage;
class TWizardStep;

// The main window: the banner, the wizard's four steps, the saved projects and the useful
// resources. Its settings controls are the one live copy of the current project; the steps
// own them and the window composes the steps, saves, loads and builds.
class TLeafwrightForm : public QWidget {
    Q_OBJECT
public:
    // `folders` says where Projects.ini, RSS.INI, Themes, Sample, Temp and FTP.exe are
    // (WindowDataFolders in the program). Creating the window fills the saved-projects list
    // from Projects.ini.
    explicit TLeafwrightForm(leafwright::DataFolders folders, QWidget* parent = nullptr);
    // Everything in `appFolder` (a temporary folder in tests).
    explicit TLeafwrightForm(const std::filesystem::path& appFolder, QWidget* parent = nullptr);

    // The Projects.ini the window reads and writes.
    std::filesystem::path ProjectsFile() const { return folders_.ProjectsFile(); }

    // The form builder opened by "Form Builder": created once at start-up, not owned.
    void setFormBuilder(THTMLForm* form);

    // The settings as the controls hold them now.
    leafwright::ProjectSettings CurrentSettings() const;
    // Writes the current settings under ProjectName, appending a saved-projects row for a
    // name not listed yet.
    leafwright::SaveOutcome SaveProject();
    // Fills every settings control from the project stored under `name`.
    void LoadProject(const std::string& name);
    // Empties every settings control ("Create New Project >>").
    void ResetSettings();
    void FillProjectsList();

private:
    // The constructor's parts: the wizard's tab page with its steps; the pages' signals wired.
    QWidget* BuildSettingsPage();
    void ConnectPages();

    void btnSave4Click();
    void btnSaveAndCreatePagesClick();
    void btnRunProjectClick();
    void btnEditProjectClick();
    void btnDeleteProjectClick();
    void btnCreateNewProjectClick();
    // The Publish dialog on the project's built site; the destination it ends with becomes
    // the project's (saved with the project's next save or build).
    void OpenPublishDialog();
    // Builds the site from `settings` and stamps the Last Run of `projectName`; the build
    // buttons stay disabled until the build ends, however it ends. The build's boxes show
    // once it has ended and its status box is gone.
    void RunBuild(const leafwright::ProjectSettings& settings, const std::string& projectName);
    // A cancelled build is said so; any other failure goes on to the error boundary.
    void ReportBuildFailure(const std::exception_ptr& failure, const std::string& outputFolder);
    leafwright::WarningSink Warnings();
    // Shows the row of `name` as Projects.ini holds it now, after the program wrote to it.
    void RefreshProjectRow(const std::string& name);

    leafwright::DataFolders folders_;
    TBannerImage* Image1;
    QTabWidget* BigPages;
    QTabWidget* MainPages;
    TGeneralSettingsStep* generalStep_;
    TRssFeedsStep* feedsStep_;
    TLinksFormStep* linksStep_;
    TBuildPagesStep* buildStep_;
    TSavedProjectsPage* savedProjects_;
    // The four steps in their order.
    QList<TWizardStep*> steps_;
};
