#pragma once

class QDialog;
class QHBoxLayout;
class QIcon;
class QString;
class QToolButton;
class QWidget;

// The row of "OK" and "Cancel" under a fixed-size dialog's frame, right-aligned, wired to
// accept and reject. Neither is a default button: Return in an edit must not close the
// dialog, since OK replaces the whole setting the dialog edits; a dialog of one-line fields
// alone may make OK its default.
QHBoxLayout* MakeOkCancelRow(QDialog* dialog);

// A tool button named `name` showing the 16-pixel `icon`, `hint` its tooltip (as plain text).
QToolButton* MakeIconButton(QWidget* parent, const char* name, const QIcon& icon, const QString& hint);
