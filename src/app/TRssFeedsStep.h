#pragma once

#include <filesystem>

#include "app/TWizardStep.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TFeedPreviewForm;

// Step 2, "RSS Feeds": the feed addresses and the affiliate or ad codes.
class TRssFeedsStep : public TWizardStep {
    Q_OBJECT
public:
    // `appFolder` decides where the feed preview keeps downloads (FeedCacheFolder).
    explicit TRssFeedsStep(std::filesystem::path appFolder = {}, QWidget* parent = nullptr);

    // "Start Over": no feeds, empty entry edit, no codes.
    void StartOver() override;
    void TakeSettings(leafwright::ProjectSettings& settings) const override;
    // Puts a loaded project's feeds and codes in and empties the feed entry edit.
    void PutSettings(const leafwright::ProjectSettings& settings) override;

private:
    void RemoveSelectedFeeds();
    void btnAddFeedClick();
    void btnPreviewRSSClick();

    QListWidget* FeedsList;
    QToolButton* btnClearFeeds;
    QLineEdit* RSSURL;
    QToolButton* btnPreviewRSS;
    QPushButton* btnAddFeed;
    QPlainTextEdit* AffiliateCodes;
    QToolButton* btnClearAffiliateCodes;
    std::filesystem::path appFolder_;
    TFeedPreviewForm* preview_ = nullptr; // made on the first preview
};
