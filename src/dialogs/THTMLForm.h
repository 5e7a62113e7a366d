#pragma once

#include <QDialog>

// "Form Builder": one instance for the program's life, so its ten texts survive between
// openings. On OK the caller takes BuildFormHTML().
class THTMLForm : public QDialog {
    Q_OBJECT
public:
    explicit THTMLForm(QWidget* parent = nullptr);
    ~THTMLForm() override;

    // The sign-up form's HTML, one line, built from the ten edits.
    QString BuildFormHTML() const;

private:
    struct Private;
    Private* d;
};
