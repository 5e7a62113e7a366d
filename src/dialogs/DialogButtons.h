#pragma once

class QDialog;
class QHBoxLayout;

// The row of "OK" and "Cancel" under a fixed-size dialog's frame, right-aligned, wired to
// accept and reject. Neither is a default button: Return in an edit must not close the
// dialog, since OK replaces the whole setting the dialog edits; a dialog of one-line fields
// alone may make OK its default.
QHBoxLayout* MakeOkCancelRow(QDialog* dialog);
