#include "dialogs/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* MakeOkCancelRow(QDialog* dialog)
{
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
