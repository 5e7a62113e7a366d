// Interim shell until the form builder lands; the public interface is fixed in the header.
#include "dialogs/THTMLForm.h"

struct THTMLForm::Private {};

THTMLForm::THTMLForm(QWidget* parent) : QDialog(parent), d(new Private) { setWindowTitle("Form Builder"); }
THTMLForm::~THTMLForm() { delete d; }
QString THTMLForm::BuildFormHTML() const { return {}; }
