#pragma once

#include <QDialog>
#include <QWidget>

// Clicks the button named `name` inside `form`; fails the test when there is none.
void Click(QWidget& form, const char* name);

class TWebPreview;

// The text of the page a web preview shows, once the engine has loaded it; empty when the
// preview never started its engine. Fails the test when the page doesn't load in time.
QString PreviewPageText(TWebPreview& preview);

// Runs the dialog modally and clicks `button` from inside its loop; -1 if it stayed open.
int ExecClicking(QDialog& dialog, const char* button);
