#pragma once

#include <QDialog>
#include <QWidget>

// Clicks the button named `name` inside `form`; fails the test when there is none.
void Click(QWidget& form, const char* name);

// Runs the dialog modally and clicks `button` from inside its loop; -1 if it stayed open.
int ExecClicking(QDialog& dialog, const char* button);
