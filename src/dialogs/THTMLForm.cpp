#include "dialogs/THTMLForm.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/DialogFrame.h"

#include "base/TextLines.h"
#include "ui/WindowCentring.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace leafwright;

namespace {

// The three pieces of the form, character for character.
constexpr const char* kHeader
    = "<table width='40%' bgcolor='#eeeeee' ><tr><td align=center colspan=2><font face=arial size=2>"
      "<b>%FORMCAPTION%</b></font></td></tr><form action='%FORMACTION%'>";
// The row of field N: the same text for every field, with N in both placeholders.
std::string RowFragment(const std::string& digit)
{
    return "<tr><td bgcolor='#FFFFFF' width='40%'><font face=arial size=1>%FIELD" + digit
        + "CAPTION%</font></td><td bgcolor='#FFFFFF' width='60%'><input type=text name=%FIELD" + digit
        + "NAME%></td></tr>";
}
constexpr const char* kFooter
    = "<tr><td align=center colspan=2><input type=submit name=Submit value=Submit></td></tr></form></table>";

std::string Utf8(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

} // namespace

THTMLForm::THTMLForm(QWidget* parent)
    : QDialog(parent)
{
    StartDialog(this, "HTMLForm", "Form Builder", "Verdana");
    setFixedSize(481, 235);
    const FramedBody body = MakeFramedBody(this, "FormFrame", 8);
    QWidget* frame = body.frame;
    QGridLayout* grid = body.grid;

    auto makeEdit = [frame](const QString& name) {
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(name);
        return edit;
    };
    auto makeLabel = [frame](const QString& text, QLineEdit* buddy) {
        auto* label = new QLabel(text, frame);
        label->setBuddy(buddy);
        return label;
    };

    FormAction = makeEdit("FormAction");
    grid->addWidget(makeLabel("Form action:", FormAction), 0, 0);
    grid->addWidget(FormAction, 0, 1, 1, 3);
    for (int i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        FieldC[i] = makeEdit("Field" + number + "C");
        FieldN[i] = makeEdit("Field" + number + "N");
        grid->addWidget(makeLabel("Field " + number + " caption:", FieldC[i]), i + 1, 0);
        grid->addWidget(FieldC[i], i + 1, 1);
        grid->addWidget(makeLabel("Field " + number + " name:", FieldN[i]), i + 1, 2);
        grid->addWidget(FieldN[i], i + 1, 3);
    }
    FormCaption = makeEdit("FormCaption");
    grid->addWidget(makeLabel("Form caption:", FormCaption), 5, 0);
    grid->addWidget(FormCaption, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    body.outer->addLayout(MakeOkCancelRow(this));
    // Every field is one line: Enter in any of them makes the form, as OK does.
    findChild<QPushButton*>(QStringLiteral("btnOK"))->setDefault(true);
}

THTMLForm::~THTMLForm() = default;

// Values go in as typed: untrimmed, unescaped. Each replacement covers every occurrence,
// ignoring case; what a replacement puts in is searched by the replacements after it
// (an action holding "%FORMCAPTION%" receives the caption), never by itself.
QString THTMLForm::BuildFormHTML() const
{
    std::string html = ReplaceAllNoCase(kHeader, "%FORMACTION%", Utf8(FormAction));
    html = ReplaceAllNoCase(html, "%FORMCAPTION%", Utf8(FormCaption));
    for (int i = 0; i < 4; ++i) {
        const std::string caption = Utf8(FieldC[i]);
        const std::string name = Utf8(FieldN[i]);
        if (IsBlank(caption) || IsBlank(name))
            continue;
        const std::string digit = std::to_string(i + 1);
        std::string row = ReplaceAllNoCase(RowFragment(digit), "%FIELD" + digit + "CAPTION%", caption);
        row = ReplaceAllNoCase(row, "%FIELD" + digit + "NAME%", name);
        html += row;
    }
    html += kFooter;
    return QString::fromStdString(html);
}

void THTMLForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}
