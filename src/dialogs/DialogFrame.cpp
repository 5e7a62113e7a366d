/*
 * Sets up the common look of the fixed-size dialogs: a modal window in an 8-point font, and an
 * outer vertical layout holding a group-box frame with a grid inside.
 */
#include "dialogs/DialogFrame.h"

#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

void StartDialog(QDialog* dialog, const char* name, const QString& title, const char* fontFamily)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setFont(QFont(fontFamily, 8));
}

FramedBody MakeFramedBody(QDialog* dialog, const char* frameName, int columnSpacing)
{
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(8, 6, 8, 8);
    outer->setSpacing(6);

    auto* frame = new QGroupBox(dialog);
    frame->setObjectName(frameName);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(columnSpacing);
    grid->setVerticalSpacing(5);
    // A stretch factor of 1 gives the frame all the height the outer layout has left after the
    // button row.
    outer->addWidget(frame, 1);
    return { outer, frame, grid };
}
