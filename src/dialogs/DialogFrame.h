#pragma once

class QDialog;
class QGridLayout;
class QString;
class QVBoxLayout;
class QWidget;

// Names `dialog`, titles it and makes it modal, in the small font of `fontFamily` the dialogs
// share with the window.
void StartDialog(QDialog* dialog, const char* name, const QString& title, const char* fontFamily);

// The body of a fixed-size dialog: a frame named `frameName` holding a grid the caller fills,
// with `columnSpacing` between its columns, over the dialog's whole width. `outer`, the
// dialog's own layout, is where the caller then puts the OK/Cancel row (MakeOkCancelRow), once
// the frame's widgets are made, so that the Tab key reaches them first.
struct FramedBody {
    QVBoxLayout* outer;
    QWidget* frame; // the parent of the grid's widgets
    QGridLayout* grid;
};
FramedBody MakeFramedBody(QDialog* dialog, const char* frameName, int columnSpacing);
