#pragma once

#include <functional>

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class TWebPreview;
class QWidget;
class QsciScintilla;

// "HTML Editor": edits the bottom links with tag buttons, a link inserter and a preview that
// follows the text once typing pauses.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildToolbar();
    QHBoxLayout* BuildTagButtons(QWidget* toolbar);
    QGroupBox* BuildLinkInserter(QWidget* toolbar);
    QsciScintilla* BuildEditor();
    QWidget* BuildPreviewStrip();
    QWidget* BuildBottomStrip();

    // Runs `edit` as one step for Undo, with the preview held until it ends and then refreshed.
    void EditAsOneStep(const std::function<void()>& edit);
    void InsertTags(const QString& openTag, const QString& closeTag);
    void TypeText(const QString& text);
    void ReplaceText(const QString& text);
    void RefreshPreview();
    void FollowWidth();

    void btnNewClick();
    void btnBRClick();
    void btnAddLinkClick();
    void btnLoadClick();

    QsciScintilla* HTMLMemo;
    TWebPreview* HTMLPreview;
    QWidget* previewStrip;
    QLineEdit* LinkText;
    QLineEdit* LinkURL;
    QCheckBox* Underlined;
    // While the dialog itself changes the text (opening, an insertion typed character by
    // character), the preview waits and is refreshed once at the end.
    bool holdPreview = false;
    QTimer previewTimer_; // runs while typing goes on; the preview refreshes when it ends
};
