#pragma once

#include "app/TWizardStep.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class THTMLForm;

// Step 3, "Links & Form": the sign-up form code, the bottom links and the keyword links.
class TLinksFormStep : public TWizardStep {
    Q_OBJECT
public:
    explicit TLinksFormStep(QWidget* parent = nullptr);

    // The form builder dialog that "Form Builder" opens: one for the program's life, not owned.
    void setFormBuilder(THTMLForm* form) { formBuilder_ = form; }

    // "Start Over": the keyword-link prompts back, the three memos empty.
    void StartOver() override;
    // Empties every field of the step, the keyword-link edits included.
    void Reset() override;
    void TakeSettings(leafwright::ProjectSettings& settings) const override;
    // Puts a loaded project's memos in and the keyword-link prompts back.
    void PutSettings(const leafwright::ProjectSettings& settings) override;

private:
    void btnFormBuilderClick();
    void btnHTMLEditorClick();
    void btnInsertKeywordLinkClick();
    void ShowLinkPrompts();

    THTMLForm* formBuilder_ = nullptr;
    QPushButton* btnFormBuilder;
    QPlainTextEdit* FormCode;
    QToolButton* btnClearFormCode;
    QPushButton* btnHTMLEditor;
    QPlainTextEdit* BottomLinks;
    QToolButton* btnClearBottomLinks;
    QLineEdit* editLinkURL;
    QLineEdit* editLinkText;
    QPushButton* btnInsertKeywordLink;
    QPlainTextEdit* KeywordLinks;
    QToolButton* btnClearKeywordLinks;
};
