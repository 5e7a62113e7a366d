/*
 * Builds the wizard page for the sign-up form code, the bottom links and the keyword links. These
 * are three plain-text memos that TakeSettings and PutSettings move to and from a ProjectSettings.
 * The two dialogs it opens replace a memo's whole text when accepted and leave it alone otherwise.
 * The Insert button appends one URL|text pair to the keyword memo. The two line edits only feed
 * Insert and are never saved, so loading or starting over puts their prompt text back, while Reset
 * empties them.
 */
#include "app/TLinksFormStep.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/WidgetPlacing.h"
#include "base/TextLines.h"
#include "dialogs/THTMLEditForm.h"
#include "dialogs/THTMLForm.h"
#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"

using namespace leafwright;

namespace {

// Takes the button a placing helper has just made and gives it back in bold, so it can wrap that
// call in place.
QPushButton* BoldButton(QPushButton* button)
{
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    return button;
}

} // namespace

TLinksFormStep::TLinksFormStep(QWidget* parent)
    : TWizardStep(parent)
{
    setObjectName(QStringLiteral("LinksFormPanel"));

    PlaceHelpPanel(this, 411, 8, 201, 345,
        { QStringLiteral("1. Use the Form Builder to easily add Sign-up Forms to your pages. You may also "
                         "paste the HTML "
                         "code provided by your autoresponder service directly into the text area."),
            QStringLiteral("2. Use the HTML Editor to easily build navagation menus and links to any web "
                           "site which will "
                           "be displayed at the bottom of each page."),
            QStringLiteral(
                "3. Enter keywords and corresponding links into the text boxes provided then click 'Insert' "
                "to "
                "replace keywords found in your content with powerful anchor text and affiliate links."),
            QStringLiteral("4. Go to the next step.") });

    QGroupBox* settings = PlaceBox(this, QStringLiteral(" Settings "), 16, 32, 385, 281);
    PlaceRightLabel(settings, QStringLiteral("Form Code:"), 28, 121);
    btnFormBuilder = BoldButton(
        PlaceButton(settings, QStringLiteral("btnFormBuilder"), QStringLiteral("Form Builder"), 10, 42, 113));
    FormCode = PlaceMemo(settings, QStringLiteral("FormCode"), 128, 24, 209, 65);
    btnClearFormCode = PlacePictureButton(settings, QStringLiteral("btnClearFormCode"), QStyle::SP_TrashIcon,
        QStringLiteral("Clear Form Code"), 339, 68);
    PlaceRightLabel(settings, QStringLiteral("Bottom Links:"), 100, 121);
    btnHTMLEditor = BoldButton(
        PlaceButton(settings, QStringLiteral("btnHTMLEditor"), QStringLiteral("HTML Editor"), 10, 114, 113));
    BottomLinks = PlaceMemo(settings, QStringLiteral("BottomLinks"), 128, 96, 209, 65);
    btnClearBottomLinks = PlacePictureButton(settings, QStringLiteral("btnClearBottomLinks"),
        QStyle::SP_TrashIcon, QStringLiteral("Clear Bottom Links"), 339, 140);

    QGroupBox* keywords = PlaceBox(settings, QStringLiteral(" Keyword Links "), 8, 168, 113, 105);
    editLinkURL = PlaceEdit(keywords, QStringLiteral("editLinkURL"), 8, 20, 97);
    editLinkText = PlaceEdit(keywords, QStringLiteral("editLinkText"), 8, 44, 97);
    btnInsertKeywordLink
        = PlaceButton(keywords, QStringLiteral("btnInsertKeywordLink"), QStringLiteral("Insert"), 19, 74, 75);
    // The prompts go in as soon as both edits exist; PutSettings and StartOver put the same two
    // words back later.
    ShowLinkPrompts();
    KeywordLinks = PlaceMemo(settings, QStringLiteral("KeywordLinks"), 128, 168, 209, 105);
    btnClearKeywordLinks = PlacePictureButton(settings, QStringLiteral("btnClearKeywordLinks"),
        QStyle::SP_TrashIcon, QStringLiteral("Clear Keyword Links"), 339, 252);

    PlaceNavigationRow({ QStringLiteral("btnClear3"), QStringLiteral("Start Over"), 16, 89 },
        NavigationButton { QStringLiteral("btnPrevious3"), QStringLiteral("<< Previous Step"), 112, 139 },
        NavigationButton { QStringLiteral("btnSave3"), QStringLiteral("Go To Next  Step >>"), 256, 145 });

    // Each handler runs through Guarded with this step as its widget; each clear button empties
    // only its own memo.
    connect(btnFormBuilder, &QPushButton::clicked, this, Guarded(this, [this] { btnFormBuilderClick(); }));
    connect(btnHTMLEditor, &QPushButton::clicked, this, Guarded(this, [this] { btnHTMLEditorClick(); }));
    connect(btnInsertKeywordLink, &QPushButton::clicked, this,
        Guarded(this, [this] { btnInsertKeywordLinkClick(); }));
    connect(btnClearFormCode, &QToolButton::clicked, this, Guarded(this, [this] { FormCode->clear(); }));
    connect(
        btnClearBottomLinks, &QToolButton::clicked, this, Guarded(this, [this] { BottomLinks->clear(); }));
    connect(
        btnClearKeywordLinks, &QToolButton::clicked, this, Guarded(this, [this] { KeywordLinks->clear(); }));
}

void TLinksFormStep::ShowLinkPrompts()
{
    editLinkURL->setText(QStringLiteral("Link URL"));
    editLinkText->setText(QStringLiteral("Link Text"));
}

void TLinksFormStep::StartOver()
{
    ShowLinkPrompts();
    FormCode->clear();
    BottomLinks->clear();
    KeywordLinks->clear();
}

void TLinksFormStep::Reset()
{
    FormCode->clear();
    BottomLinks->clear();
    KeywordLinks->clear();
    editLinkURL->clear();
    editLinkText->clear();
}

void TLinksFormStep::TakeSettings(ProjectSettings& settings) const
{
    // Only the three memos reach the settings, so text left in the link edits is lost unless
    // Insert was pressed. Each memo passes through MemoToCore, and PutSettings reverses it with
    // MemoFromCore.
    settings.FormCode = MemoToCore(FormCode->toPlainText());
    settings.BottomLinks = MemoToCore(BottomLinks->toPlainText());
    settings.KeywordLinks = MemoToCore(KeywordLinks->toPlainText());
}

void TLinksFormStep::PutSettings(const ProjectSettings& settings)
{
    FormCode->setPlainText(MemoFromCore(settings.FormCode));
    BottomLinks->setPlainText(MemoFromCore(settings.BottomLinks));
    KeywordLinks->setPlainText(MemoFromCore(settings.KeywordLinks));
    ShowLinkPrompts();
}

void TLinksFormStep::btnFormBuilderClick()
{
    // If setFormBuilder handed in no dialog, one is made on first use, parented to the window and
    // kept. Later clicks reopen that same dialog with its fields as the user left them.
    if (!formBuilder_)
        formBuilder_ = new THTMLForm(window());
    // An accepted form overwrites the memo, so any code pasted there before is dropped.
    if (formBuilder_->exec() == QDialog::Accepted)
        FormCode->setPlainText(formBuilder_->BuildFormHTML());
}

void TLinksFormStep::btnHTMLEditorClick()
{
    // A fresh editor is made each time, parented to the window and destroyed on return. It starts
    // from the memo's text, and only Accepted writes its text back, so Cancel leaves the bottom
    // links as they were.
    THTMLEditForm editor(window());
    editor.setDocumentText(BottomLinks->toPlainText());
    if (editor.exec() == QDialog::Accepted)
        BottomLinks->setPlainText(editor.documentText());
}

void TLinksFormStep::btnInsertKeywordLinkClick()
{
    // The comma joins whatever stands at the very end of the memo: the keyword the user typed.
    const QString link = editLinkURL->text() + QLatin1Char('|') + editLinkText->text();
    const QString old = KeywordLinks->toPlainText();
    // A blank memo gets the pair alone; otherwise a comma and the pair are appended. Example: memo
    // "shoes", URL "a.html" and text "Buy now" give "shoes,a.html|Buy now", while an empty memo
    // gives "a.html|Buy now". The edits keep their text, so the same pair can be inserted again.
    KeywordLinks->setPlainText(IsBlank(ToCore(old)) ? link : old + QLatin1Char(',') + link);
}
