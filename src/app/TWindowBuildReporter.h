#pragma once

#include "builder/PageBuilder.h"

#include <QStringList>

class QLabel;
class QProgressBar;
class QWidget;

// A build's voice in the window: progress in the progress bar, warnings and the final count
// in boxes, what it is doing and the feeds it could not read in the status line (all of them
// in its tooltip), and the window kept repainting and taking clicks once per page.
class TWindowBuildReporter : public BuildReporter {
public:
    // Empties `status` (may be null) for the new build.
    TWindowBuildReporter(QWidget* window, QProgressBar* progress, QLabel* status = nullptr);

    void Progress(int percent) override;
    void ProcessEvents() override;
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;
    void Notice(const std::string& text) override;
    void Status(const std::string& text) override;

private:
    QWidget* window_;
    QProgressBar* progress_;
    QLabel* status_;
    QStringList notices_;
};
