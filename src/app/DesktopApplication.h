#pragma once

#include <QApplication>

#include "ui/DesktopUiServices.h"
#include "ui/UiServices.h"

// Qt's application as the window program runs it: the web preview prepared before the
// application object exists, Leafwright's name and font, and the desktop's message boxes and
// file dialogs answering for as long as it lives. The program and the screenshot tour start
// through it alike, so the tour pictures the window the users see.
class DesktopApplication {
public:
    // `argc` and `argv` must outlive the application, as Qt's own do.
    DesktopApplication(int& argc, char** argv);
    DesktopApplication(const DesktopApplication&) = delete;
    DesktopApplication& operator=(const DesktopApplication&) = delete;

    QApplication* application() { return &app_; }
    int exec() { return QApplication::exec(); }

private:
    struct PreparedPreview {
        PreparedPreview();
    };

    PreparedPreview prepared_; // first: the preview's settings must precede the application
    QApplication app_;
    DesktopUiServices desktop_;
    ScopedUiServices services_;
};
