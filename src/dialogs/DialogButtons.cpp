/*
 * Builds the shared pieces of the dialogs' button rows: a right-aligned OK/Cancel row wired to the
 * dialog's accept and reject, and small icon tool buttons with plain-text tooltips.
 */
#include "dialogs/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "ui/PlainTextHint.h"

QHBoxLayout* MakeOkCancelRow(QDialog* dialog)
{
    // The row has no parent yet; it belongs to whichever layout the caller adds it to.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* btnOK = new QPushButton("OK", dialog);
    btnOK->setObjectName("btnOK");
    auto* btnCancel = new QPushButton("Cancel", dialog);
    btnCancel->setObjectName("btnCancel");
    for (QPushButton* button : { btnOK, btnCancel }) {
        button->setAutoDefault(false);
        button->setFixedSize(75, 25);
        row->addWidget(button);
    }
    QObject::connect(btnOK, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

QToolButton* MakeIconButton(QWidget* parent, const char* name, const QIcon& icon, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    // A fixed 16-pixel icon size shows the DialogIcons pictures at the size they are drawn.
    button->setIconSize(QSize(16, 16));
    button->setToolTip(PlainTextHint(hint));
    return button;
}
