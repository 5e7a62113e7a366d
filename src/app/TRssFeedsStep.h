#pragma once

#include "app/TWizardStep.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Step 2, "RSS Feeds": the feed addresses and the affiliate or ad codes.
class TRssFeedsStep : public TWizardStep {
    Q_OBJECT
public:
    explicit TRssFeedsStep(QWidget* parent = nullptr);

    // "Start Over": no feeds, empty entry edit, no codes.
    void StartOver() override;
    void TakeSettings(ProjectSettings& settings) const override;
    // Puts a loaded project's feeds and codes in and empties the feed entry edit.
    void PutSettings(const ProjectSettings& settings) override;

private:
    void btnAddFeedClick();
    void btnPreviewRSSClick();

    QListWidget* FeedsList;
    QToolButton* btnClearFeeds;
    QLineEdit* RSSURL;
    QToolButton* btnPreviewRSS;
    QPushButton* btnAddFeed;
    QPlainTextEdit* AffiliateCodes;
    QToolButton* btnClearAffiliateCodes;
};
