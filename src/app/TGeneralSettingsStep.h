#pragma once

#include <atomic>
#include <filesystem>
#include <memory>

#include "app/TWizardStep.h"
#include "base/DataFolders.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Step 1, "General Settings": the project's name, content files, template, output folder, the
// characters or words per page and the marker of compulsory page breaks, with the content
// totals.
class TGeneralSettingsStep : public TWizardStep {
    Q_OBJECT
public:
    TGeneralSettingsStep(leafwright::DataFolders folders, QWidget* parent = nullptr);

    // "Start Over": empties this step's fields; the totals follow ContentFile.
    void StartOver() override;
    // Copies this step's fields into `settings`.
    void TakeSettings(leafwright::ProjectSettings& settings) const override;
    // Puts a loaded project's fields in, recounting the totals even when ContentFile keeps its text.
    void PutSettings(const leafwright::ProjectSettings& settings) override;
    // Recounts the word and character totals of the files named in ContentFile, leaving out the
    // markers of PageBreak (it runs again when either changes). Files of more than a few
    // megabytes together are counted on another thread, so the window goes on while they are
    // read; the totals read "counting" meanwhile, and a count that finishes after ContentFile
    // or PageBreak changed again is dropped.
    void UpdateContentTotals();

    QLineEdit* projectName() const { return ProjectName; }
    QString outputLocation() const;

private:
    // The three buttons of the templates panel.
    struct TemplateButtons {
        QPushButton* viewTemplates;
        QPushButton* viewSamples;
        QPushButton* purchase;
    };

    // The parts of the step, built in this order (the order of the Tab key).
    void BuildProjectRows();
    TemplateButtons BuildTemplateRows();
    void BuildOutputRow();
    void BuildPageSettingsBox();
    void ConnectSignals(const TemplateButtons& templates);

    void btnOpenContentFileClick();
    void btnSelectMoreContentFilesClick();
    void btnOpenPageTemplateClick();
    void btnPreviewPageTemplateClick();
    void btnOutputLocationClick();
    void ShowTotals(const QString& words, const QString& characters);

    leafwright::DataFolders folders_;
    QLineEdit* ProjectName;
    QLineEdit* ContentFile;
    QToolButton* btnOpenContentFile;
    QToolButton* btnSelectMoreContentFiles;
    QLineEdit* PageTemplate;
    QToolButton* btnOpenPageTemplate;
    QToolButton* btnPreviewPageTemplate;
    QLineEdit* OutputLocation;
    QToolButton* btnOutputLocation;
    QLineEdit* CharsPerPage;
    QComboBox* ContentType;
    QLabel* lblTotalW;
    QLabel* lblTotalC;
    QLineEdit* PageBreak;
    // Counts asked for; a count is made, and its result shown, only while it is the latest.
    std::shared_ptr<std::atomic<quint64>> latestTotals_ = std::make_shared<std::atomic<quint64>>(0);
};
