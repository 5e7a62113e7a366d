#pragma once

#include <QWidget>

#include "base/ProjectSettings.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Step 2, "RSS Feeds": the feed addresses and the affiliate or ad codes.
class TRssFeedsStep : public QWidget {
    Q_OBJECT
public:
    explicit TRssFeedsStep(QWidget* parent = nullptr);

    // "Start Over": no feeds, empty entry edit, no codes.
    void StartOver();
    void TakeSettings(ProjectSettings& settings) const;
    // Puts a loaded project's feeds and codes in and empties the feed entry edit.
    void PutSettings(const ProjectSettings& settings);

signals:
    void nextStep();
    void previousStep();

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
    QPushButton* btnClear2;
    QPushButton* btnPrevious2;
    QPushButton* btnSave2;
};
