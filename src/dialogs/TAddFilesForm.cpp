// Interim shell until the dialog lands; the public interface is fixed in the header.
#include "dialogs/TAddFilesForm.h"

struct TAddFilesForm::Private { QString value; };

TAddFilesForm::TAddFilesForm(QWidget* parent) : QDialog(parent), d(new Private) { setWindowTitle("Choose Multiple Files"); }
TAddFilesForm::~TAddFilesForm() { delete d; }
void TAddFilesForm::LoadFileList(const QString& value) { d->value = value; }
QString TAddFilesForm::JoinedFiles() const { return d->value; }
