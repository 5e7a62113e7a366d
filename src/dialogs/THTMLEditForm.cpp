// Interim shell until the editor lands; the public interface is fixed in the header.
#include "dialogs/THTMLEditForm.h"

struct THTMLEditForm::Private { QString text; };

THTMLEditForm::THTMLEditForm(QWidget* parent) : QDialog(parent), d(new Private) { setWindowTitle("HTML Editor"); }
THTMLEditForm::~THTMLEditForm() { delete d; }
void THTMLEditForm::setDocumentText(const QString& text) { d->text = text; }
QString THTMLEditForm::documentText() const { return d->text; }
