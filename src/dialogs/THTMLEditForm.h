#pragma once

#include <QDialog>

// "HTML Editor": edits the bottom links with tag buttons, a link inserter and a live preview.
// Created for each opening.
class THTMLEditForm : public QDialog {
    Q_OBJECT
public:
    explicit THTMLEditForm(QWidget* parent = nullptr);
    ~THTMLEditForm() override;

    // The editor's whole text. Widgets use LF: set splits at CR LF, CR or LF; get gives every
    // line followed by LF (the last one too; an empty editor gives an empty text).
    void setDocumentText(const QString& text);
    QString documentText() const;

private:
    struct Private;
    Private* d;
};
