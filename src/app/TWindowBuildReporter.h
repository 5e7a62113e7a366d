#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "builder/PageBuilder.h"
#include "ui/UiServices.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class QLabel;
class QProgressBar;
class QProgressDialog;

// A build's voice in the window while the build runs on a thread of its own. The building
// thread only records what it reports; the window's thread shows the latest of it at most 30
// times a second (the progress bar, the status box's label and bar, the feeds that could not
// be read in the status line under the pages box, all of them in its tooltip), so a build of
// any number of pages costs the window the same few repaints. Warnings and the final count are
// kept for the window to show once the build and its status box are gone, so no box of the
// build ever waits behind another. Every BuildReporter call comes from the building thread;
// the rest is for the window's thread.
class TWindowBuildReporter : public QObject, public leafwright::BuildReporter {
public:
    struct Message {
        QString title;
        QString text;
        UiServices::Icon icon;
    };

    // Empties `statusLine` (may be null) for the new build.
    TWindowBuildReporter(QProgressBar* progress, QProgressDialog* status, QLabel* statusLine = nullptr);

    void Progress(int percent) override;
    // Between pages: ends the build with OperationCancelled once a stop was asked for.
    void ProcessEvents() override;
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;
    void Converting(const std::string& document) override;
    bool StopRequested() override { return stop_.load(); }
    void Notice(const std::string& text) override;
    void Status(const std::string& text) override;

    // From the window's thread: the build stops at its next chance.
    void RequestStop() { stop_.store(true); }
    // Shows what is recorded now; the window calls it once more when the build has ended.
    void Show();
    // The boxes the build asked for, in order; taken once, after the build.
    std::vector<Message> TakeMessages();

private:
    // What the window shows of the build, as last reported.
    struct Shown {
        int percent = 0;
        bool busy = false; // no measure of the work: both bars say that work goes on
        QString label;
        QStringList notices;
    };
    void Record(const std::function<void(Shown&)>& change);
    void AddMessage(const QString& title, const std::string& text, UiServices::Icon icon);
    void ShowNotices(const QStringList& notices);

    QProgressBar* progress_;
    QProgressDialog* status_;
    QLabel* statusLine_;
    std::atomic<bool> stop_ { false };
    QTimer tick_;

    std::mutex mutex_; // guards what follows
    Shown latest_;
    bool changed_ = false;
    std::vector<Message> messages_;

    int shownNotices_ = 0; // on the window's thread only
};
