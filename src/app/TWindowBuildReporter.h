#pragma once

#include "builder/PageBuilder.h"

class QProgressBar;
class QWidget;

// A build's voice in the window: progress in the progress bar, warnings and the final count
// in boxes, and the window kept repainting and taking clicks once per page.
class TWindowBuildReporter : public BuildReporter {
public:
    TWindowBuildReporter(QWidget* window, QProgressBar* progress)
        : window_(window)
        , progress_(progress)
    {
    }

    void Progress(int percent) override;
    void ProcessEvents() override;
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;

private:
    QWidget* window_;
    QProgressBar* progress_;
};
