#pragma once

#include <filesystem>

#include <QWidget>

#include "base/DataFolders.h"

#include "base/ProjectSettings.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QToolButton;

// Step 4, "Build Your Pages": headline, slogan, page names, header logo; save, build and
// preview the built site.
class TBuildPagesStep : public QWidget {
    Q_OBJECT
public:
    TBuildPagesStep(leafwright::DataFolders folders, QWidget* parent = nullptr);

    // "Start Over": empties the step's fields, with "1" in HeaderOnPage and "by text" in PrefixType.
    void StartOver();
    // Empties every field of the step (HeaderOnPage too) and the preview.
    void Reset();
    void TakeSettings(ProjectSettings& settings) const;
    void PutSettings(const ProjectSettings& settings);

    // Shows the built index page of `outputLocation` in the preview; a missing file is
    // reported inside the preview.
    void ShowIndexPage(const QString& outputLocation);

    QProgressBar* progressBar() const { return PBar; }
    QPushButton* buildButton() const { return btnSaveAndCreatePages; }

signals:
    void previousStep();
    void saveRequested();
    void buildRequested();
    void previewRequested();

private:
    void btnSelectHeaderLogoClick();
    void ClearFields();

    leafwright::DataFolders folders_;
    QLineEdit* HeaderTitle;
    QLineEdit* HeaderSlogan;
    QLineEdit* Prefix;
    QComboBox* PrefixType;
    QLineEdit* HeaderLogo;
    QToolButton* btnSelectHeaderLogo;
    QComboBox* HeaderOnPage;
    QTextBrowser* HTMLPreview;
    QProgressBar* PBar;
    QPushButton* btnPreviewOnePage;
    QPushButton* btnFTP;
    QPushButton* btnClear4;
    QPushButton* btnPrevious4;
    QPushButton* btnSave4;
    QPushButton* btnSaveAndCreatePages;
};
