#pragma once

#include <filesystem>

#include <QDialog>
#include <QFutureWatcher>

#include "feeds/FeedReader.h"

class QPushButton;
class QTextBrowser;

// "Feed Preview": the latest items of one feed, read as a build reads them (the same download,
// cache and parser) on a thread of the pool, so the window goes on working meanwhile. A window of
// its own that stays open beside the main window; a new Preview replaces what it shows.
class TFeedPreviewForm : public QDialog {
    Q_OBJECT
public:
    // `cacheFolder`: where downloaded feeds are kept (FeedCacheFolder); empty keeps none.
    explicit TFeedPreviewForm(std::filesystem::path cacheFolder, QWidget* parent = nullptr);
    ~TFeedPreviewForm() override;

    // Shows "Reading ..." for `address` (as typed) and starts reading it; a reading still under
    // way for an earlier address is left to finish unseen.
    void Preview(const QString& address);
    // Whether a reading is under way: started, its result not shown yet.
    bool IsReading() const;
    // The page shown, as HTML.
    QString ShownHtml() const;

signals:
    // A reading ended and its result is shown.
    void shown();

private:
    void ShowResult(const leafwright::FeedRead& read);
    void btnOpenFeedClick();

    leafwright::FeedOptions options_;
    QString address_;
    bool reading_ = false;
    QFutureWatcher<leafwright::FeedRead>* watcher_;
    QTextBrowser* FeedItemsView;
    QPushButton* btnOpenFeed;
    QPushButton* btnCloseFeedPreview;
};
