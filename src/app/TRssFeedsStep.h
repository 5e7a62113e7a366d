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
    // The feed preview keeps downloads in `feedCacheFolder` (DataFolders::FeedCacheFolder);
    // empty keeps none.
    explicit TRssFeedsStep(std::filesystem::path feedCacheFolder = {}, QWidget* parent = nullptr);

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
    std::filesystem::path feedCacheFolder_;
    TFeedPreviewForm* preview_ = nullptr; // made on the first preview
};
