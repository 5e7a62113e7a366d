#pragma once

#include <QString>
#include <filesystem>

#include "app/TWizardStep.h"
#include "base/DataFolders.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class TWebPreview;
class QToolButton;

// Step 4, "Build Your Pages": site address, headline, slogan, page names, header logo, the one-page version;
// save, build and preview the built site.
class TBuildPagesStep : public TWizardStep {
    Q_OBJECT
public:
    TBuildPagesStep(leafwright::DataFolders folders, QWidget* parent = nullptr);

    // "Start Over": empties the step's fields, with "1" in HeaderOnPage and "by text" in PrefixType.
    void StartOver() override;
    // Empties every field of the step (HeaderOnPage too) and the preview.
    void Reset() override;
    void TakeSettings(leafwright::ProjectSettings& settings) const override;
    void PutSettings(const leafwright::ProjectSettings& settings) override;

    // Shows the built index page of `outputLocation` in the preview; a missing file is
    // reported inside the preview.
    void ShowIndexPage(const QString& outputLocation);

    QProgressBar* progressBar() const { return PBar; }
    // Where the site is published (PublishTo); edited in the Publish dialog.
    void setPublishTo(const QString& address) { publishTo_ = address; }
    // One line under the pages box: what a build is doing, and the feeds it could not read.
    QLabel* statusLabel() const { return lblBuildStatus; }
    QPushButton* buildButton() const { return btnSaveAndCreatePages; }

signals:
    void saveRequested();
    void buildRequested();
    void previewRequested();
    // "FTP" without an FTP.exe beside the program: the window opens the Publish dialog.
    void publishRequested();

private:
    // The constructor's parts, in the order they are built (which is the Tab order).
    void BuildHeadlineRows(); // site address, headline, sub-headline
    void BuildPageNameRow(); // prefix of the output pages and how they are numbered
    void BuildHeaderLogoRow();
    void BuildHeaderRepeatRow(); // "Place above header every n pages" and the one-page version
    QPushButton* BuildHelpPanel(); // gives the panel's "See All Header Logos..." button
    void BuildCreatingPagesBox(); // the preview, progress, Preview and FTP; the status line under it
    void BuildButtonRow();
    void ConnectSignals(QPushButton* seeHeaderLogos);

    void btnSelectHeaderLogoClick();
    void btnFTPClick();
    void ClearFields();

    leafwright::DataFolders folders_;
    QLineEdit* HeaderTitle;
    QLineEdit* HeaderSlogan;
    QLineEdit* Prefix;
    QComboBox* PrefixType;
    QLineEdit* HeaderLogo;
    QToolButton* btnSelectHeaderLogo;
    QComboBox* HeaderOnPage;
    QLineEdit* SiteAddress;
    QCheckBox* AllPage;
    TWebPreview* HTMLPreview;
    QProgressBar* PBar;
    QLabel* lblBuildStatus;
    QPushButton* btnPreviewOnePage;
    QPushButton* btnFTP;
    QPushButton* btnSave4;
    QPushButton* btnSaveAndCreatePages;
    QString publishTo_;
};
