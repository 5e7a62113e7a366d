#pragma once

#include <QDialog>

class QLineEdit;

// "Form Builder": one instance for the program's life, so its ten texts survive between
// openings. On OK the caller takes BuildFormHTML().
class THTMLForm : public QDialog {
    Q_OBJECT
public:
    explicit THTMLForm(QWidget* parent = nullptr);
    ~THTMLForm() override;

    // The sign-up form's HTML, one line, built from the ten edits.
    QString BuildFormHTML() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* FormAction;
    QLineEdit* FormCaption;
    // Field 1 to 4: caption edit and name edit.
    QLineEdit* FieldC[4];
    QLineEdit* FieldN[4];
};
