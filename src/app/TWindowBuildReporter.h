#pragma once

#include <atomic>
#include <string>

#include "builder/PageBuilder.h"
#include "ui/UiServices.h"

#include <QStringList>

class QLabel;
class QProgressBar;
class QProgressDialog;
class QWidget;

// A build's voice in the window while the build runs on a thread of its own: progress in the
// progress bar and the build's status box, the document being converted and the feeds being
// read named there, warnings and the final count in message boxes (the build waits while one
// shows), and the feeds it could not read in the status line under the pages box (all of them
// in its tooltip). The box's Cancel asks the build to stop. Every call but RequestStop comes
// from the building thread; the widgets are touched only on the window's thread.
class TWindowBuildReporter : public leafwright::BuildReporter {
public:
    // Empties `statusLine` (may be null) for the new build.
    TWindowBuildReporter(QWidget* window, QProgressBar* progress, QProgressDialog* status,
        std::string contentFile, QLabel* statusLine = nullptr);

    void Progress(int percent) override;
    // Between pages: ends the build with OperationCancelled once a stop was asked for.
    void ProcessEvents() override;
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;
    void Converting(const std::string& document) override;
    bool StopRequested() override { return stop_.load(); }

    // From the window's thread: the build stops at its next chance.
    void RequestStop() { stop_.store(true); }
    void Notice(const std::string& text) override;
    void Status(const std::string& text) override;

private:
    void ShowBox(const QString& title, const std::string& text, UiServices::Icon icon);

    QWidget* window_;
    QProgressBar* progress_;
    QProgressDialog* status_;
    std::string contentFile_;
    std::atomic<bool> stop_ { false };
    QLabel* statusLine_;
    QStringList notices_; // on the window's thread only
};
