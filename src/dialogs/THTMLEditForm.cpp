#include "dialogs/THTMLEditForm.h"

#include "base/FileIo.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/DialogIcons.h"
#include "ui/ErrorBoundary.h"
#include "ui/TWebPreview.h"
#include "ui/UiServices.h"
#include "ui/WindowCentring.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <filesystem>

using namespace leafwright;

namespace {

constexpr int kToolbarHeight = 73;
constexpr int kPreviewStripHeight = 189;
constexpr int kBottomStripHeight = 41;
constexpr int kPreviewLeft = 8;
constexpr int kPreviewTop = 18;
// The preview is as wide as the dialog's outer width less this.
constexpr int kPreviewWidthLoss = 25;
// How long typing pauses before the preview shows the new text.
constexpr int kPreviewPauseMs = 200;

// A line list's lines: breaks at CR LF, a lone CR or a lone LF; a break at the very end
// ends the last line and starts no new one; an empty text has no lines.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// The file's bytes as text: UTF-8 when they are valid UTF-8, otherwise one character per
// byte (Latin-1), so no byte of an older single-byte file is lost. The first NUL ends the text.
QString DecodeFileText(const QByteArray& bytes)
{
    QByteArray content = bytes;
    const qsizetype nul = content.indexOf('\0');
    if (nul >= 0)
        content.truncate(nul);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(content);
    if (utf8.hasError())
        text = QString::fromLatin1(content);
    return text;
}

QToolButton* MakeTagButton(QWidget* parent, const char* name, const QIcon& icon, const QString& hint)
{
    QToolButton* button = MakeIconButton(parent, name, icon, hint);
    button->setAutoRaise(true);
    button->setFixedSize(25, 23);
    // Like the editor's own tool buttons: clicking leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

THTMLEditForm::THTMLEditForm(QWidget* parent)
    : QDialog(parent)
{
    StartDialog(this, "HTMLEditForm", "HTML Editor", "Tahoma");
    setSizeGripEnabled(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(BuildToolbar());
    // The editor takes whatever height the three fixed strips leave.
    outer->addWidget(BuildEditor(), 1);
    outer->addWidget(BuildPreviewStrip());
    outer->addWidget(BuildBottomStrip());

    resize(690, 600);
    HTMLMemo->setFocus();
}

QWidget* THTMLEditForm::BuildToolbar()
{
    // Hint line, tag buttons, the editor's caption; the link inserter at the right.
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("ToolbarStrip");
    toolbar->setFixedHeight(kToolbarHeight);
    auto* toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(6, 2, 6, 2);
    toolbarLayout->setSpacing(6);

    auto* left = new QVBoxLayout;
    left->setSpacing(1);
    auto* hintLine
        = new QLabel("Highlight the text first, then click the tags to see them insert themselves.", toolbar);
    QFont smaller = font();
    smaller.setPointSize(7);
    hintLine->setFont(smaller);
    left->addWidget(hintLine);
    left->addLayout(BuildTagButtons(toolbar));
    left->addWidget(new QLabel("Type your HTML code below:", toolbar));
    left->addStretch();
    toolbarLayout->addLayout(left, 1);
    toolbarLayout->addWidget(BuildLinkInserter(toolbar), 0, Qt::AlignTop);
    return toolbar;
}

QHBoxLayout* THTMLEditForm::BuildTagButtons(QWidget* toolbar)
{
    struct TagButton {
        const char* name;
        QIcon icon;
        const char* hint;
        const char* openTag;
        const char* closeTag;
    };
    const TagButton tagButtons[] = {
        { "btnBold", DialogIcons::Bold(), "Insert Bold Text", "<b>", "</b>" },
        { "btnItalic", DialogIcons::Italic(), "Insert Italic Text", "<i>", "</i>" },
        { "btnUnderline", DialogIcons::Underline(), "Insert Underlined Text", "<u>", "</u>" },
        { "btnLeft", DialogIcons::AlignLeft(), "Left-Align Text", "<DIV ALIGN=left>", "</DIV>" },
        { "btnCenter", DialogIcons::AlignCenter(), "Center Text", "<CENTER>", "</CENTER>" },
        { "btnRight", DialogIcons::AlignRight(), "Right-Align Text", "<DIV ALIGN=right>", "</DIV>" },
    };

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(1);
    auto* btnNew = MakeTagButton(toolbar, "btnNew", DialogIcons::NewPage(), "New Empty Document");
    connect(btnNew, &QToolButton::clicked, this, &THTMLEditForm::btnNewClick);
    buttonRow->addWidget(btnNew);
    for (const TagButton& tag : tagButtons) {
        auto* button = MakeTagButton(toolbar, tag.name, tag.icon, tag.hint);
        const QString openTag = tag.openTag;
        const QString closeTag = tag.closeTag;
        connect(button, &QToolButton::clicked, this,
            [this, openTag, closeTag] { InsertTags(openTag, closeTag); });
        buttonRow->addWidget(button);
    }
    auto* btnBR = MakeTagButton(toolbar, "btnBR", DialogIcons::LineBreak(), "Insert New Line (<br>)");
    connect(btnBR, &QToolButton::clicked, this, &THTMLEditForm::btnBRClick);
    buttonRow->addWidget(btnBR);
    buttonRow->addSpacing(6);

    auto* btnLoad = new QToolButton(toolbar);
    btnLoad->setObjectName("btnLoad");
    btnLoad->setText("Load From File");
    btnLoad->setIcon(DialogIcons::OpenFolder());
    btnLoad->setIconSize(QSize(16, 16));
    btnLoad->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnLoad->setAutoRaise(true);
    btnLoad->setFixedHeight(23);
    btnLoad->setFocusPolicy(Qt::NoFocus);
    connect(btnLoad, &QToolButton::clicked, this, Guarded(this, [this] { btnLoadClick(); }));
    buttonRow->addWidget(btnLoad);
    buttonRow->addStretch();
    return buttonRow;
}

QGroupBox* THTMLEditForm::BuildLinkInserter(QWidget* toolbar)
{
    auto* linkGroup = new QGroupBox(" Insert URL ", toolbar);
    linkGroup->setObjectName("InsertURLGroup");
    auto* linkLayout = new QGridLayout(linkGroup);
    linkLayout->setContentsMargins(6, 2, 6, 3);
    linkLayout->setHorizontalSpacing(6);
    linkLayout->setVerticalSpacing(3);
    LinkText = new QLineEdit("Link Text", linkGroup);
    LinkText->setObjectName("LinkText");
    LinkURL = new QLineEdit("Link URL", linkGroup);
    LinkURL->setObjectName("LinkURL");
    for (QLineEdit* edit : { LinkText, LinkURL }) {
        edit->setFixedWidth(170);
        edit->setFixedHeight(20);
    }
    auto* btnAddLink = new QPushButton("Add Link", linkGroup);
    btnAddLink->setObjectName("btnAddLink");
    btnAddLink->setFixedHeight(21);
    // Return in a link box must not close the dialog.
    btnAddLink->setAutoDefault(false);
    btnAddLink->setDefault(false);
    Underlined = new QCheckBox("Underlined", linkGroup);
    Underlined->setObjectName("Underlined");
    Underlined->setChecked(true);
    linkLayout->addWidget(LinkText, 0, 0);
    linkLayout->addWidget(btnAddLink, 0, 1);
    linkLayout->addWidget(LinkURL, 1, 0);
    linkLayout->addWidget(Underlined, 1, 1);
    connect(btnAddLink, &QPushButton::clicked, this, &THTMLEditForm::btnAddLinkClick);
    return linkGroup;
}

QsciScintilla* THTMLEditForm::BuildEditor()
{
    HTMLMemo = new QsciScintilla(this);
    HTMLMemo->setObjectName("HTMLMemo");
    HTMLMemo->setUtf8(true);
    HTMLMemo->setEolMode(QsciScintilla::EolUnix);
    QFont fixedPitch("Courier New", 10);
    fixedPitch.setStyleHint(QFont::TypeWriter);
    auto* lexer = new QsciLexerHTML(HTMLMemo);
    lexer->setDefaultFont(fixedPitch);
    lexer->setFont(fixedPitch); // every style of the lexer
    HTMLMemo->setLexer(lexer);
    HTMLMemo->setFont(fixedPitch);
    HTMLMemo->setMarginsFont(fixedPitch);
    HTMLMemo->setMarginType(0, QsciScintilla::NumberMargin);
    HTMLMemo->setMarginLineNumbers(0, true);
    HTMLMemo->setMarginWidth(0, "00000");
    // The horizontal scroll bar appears only once a line is wider than the editor.
    HTMLMemo->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1);
    HTMLMemo->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1);
    HTMLMemo->installEventFilter(this);
    // The preview follows once typing pauses, so no keystroke waits for the web engine.
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewPauseMs);
    connect(&previewTimer_, &QTimer::timeout, this, &THTMLEditForm::RefreshPreview);
    connect(HTMLMemo, &QsciScintilla::textChanged, this, [this] {
        if (!holdPreview)
            previewTimer_.start();
    });
    return HTMLMemo;
}

QWidget* THTMLEditForm::BuildPreviewStrip()
{
    // The preview's width follows the dialog's (see FollowWidth).
    previewStrip = new QWidget(this);
    previewStrip->setObjectName("PreviewStrip");
    previewStrip->setFixedHeight(kPreviewStripHeight);
    auto* previewCaption = new QLabel("Watch the results here:", previewStrip);
    previewCaption->move(kPreviewLeft, 2);
    // A browser's view of the code; a link clicked there opens in the user's browser.
    HTMLPreview = new TWebPreview(previewStrip);
    HTMLPreview->setObjectName("HTMLPreview");
    HTMLPreview->setGeometry(kPreviewLeft, kPreviewTop, 665, kPreviewStripHeight - kPreviewTop - 4);
    return previewStrip;
}

QWidget* THTMLEditForm::BuildBottomStrip()
{
    auto* bottom = new QWidget(this);
    bottom->setObjectName("BottomStrip");
    bottom->setFixedHeight(kBottomStripHeight);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(kPreviewLeft, 0, 16, 0);
    bottomLayout->addWidget(new QLabel("To paste from clipboard press Ctrl^V", bottom));
    bottomLayout->addStretch();
    auto* btnOK = new QPushButton(DialogIcons::CheckMark(), "OK", bottom);
    btnOK->setObjectName("btnOK");
    auto* btnCancel = new QPushButton(DialogIcons::Cross(), "Cancel", bottom);
    btnCancel->setObjectName("btnCancel");
    for (QPushButton* button : { btnOK, btnCancel }) {
        // Return in a link box must not close the dialog.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFixedSize(75, 25);
        bottomLayout->addWidget(button);
    }
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    return bottom;
}

THTMLEditForm::~THTMLEditForm() = default;

void THTMLEditForm::setDocumentText(const QString& text)
{
    // Setting the text is not an edit: no preview, and nothing for Undo to take back.
    holdPreview = true;
    HTMLMemo->setText(SplitLines(text).join(u'\n'));
    HTMLMemo->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    holdPreview = false;
}

QString THTMLEditForm::documentText() const
{
    const QString text = HTMLMemo->text();
    if (text.isEmpty())
        return {};
    // The editor has one line more than it has breaks; every one of them gets its LF.
    QString result;
    result.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            result += u'\n';
        } else {
            result += c;
        }
    }
    result += u'\n';
    return result;
}

bool THTMLEditForm::eventFilter(QObject* watched, QEvent* event)
{
    // The code editor takes Escape for itself; here it closes the dialog as in every other one,
    // unless an auto-completion list or call tip of the editor is open.
    if (watched == HTMLMemo && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && !HTMLMemo->isListActive()
        && !HTMLMemo->isCallTipActive()) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void THTMLEditForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FollowWidth();
}

void THTMLEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
    FollowWidth();
    // The web engine starts here, before the editor has the keyboard: starting it while keys
    // come in would lose some of them.
    if (!HTMLPreview->engine())
        RefreshPreview();
    HTMLMemo->setFocus();
}

void THTMLEditForm::FollowWidth()
{
    HTMLPreview->resize(frameGeometry().width() - kPreviewWidthLoss, HTMLPreview->height());
}

void THTMLEditForm::RefreshPreview()
{
    previewTimer_.stop();
    HTMLPreview->ShowHtml(HTMLMemo->text());
    HTMLMemo->setFocus();
}

// Types `text` at the caret through the editor's own character input, one character after
// the other: a selection is replaced by the first character, and overwrite mode overwrites
// what follows the caret up to the end of its line, exactly as typing the text would.
void THTMLEditForm::TypeText(const QString& text)
{
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(HTMLMemo, &typed);
    // Typed input empties a selection without telling the widget, which would go on
    // reporting the old one: settle the caret so both agree again.
    HTMLMemo->SendScintilla(
        QsciScintilla::SCI_SETEMPTYSELECTION, HTMLMemo->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS));
}

void THTMLEditForm::EditAsOneStep(const std::function<void()>& edit)
{
    holdPreview = true;
    HTMLMemo->beginUndoAction();
    edit();
    HTMLMemo->endUndoAction();
    holdPreview = false;
    RefreshPreview();
}

void THTMLEditForm::InsertTags(const QString& openTag, const QString& closeTag)
{
    EditAsOneStep([&] {
        if (!HTMLMemo->SendScintilla(QsciScintilla::SCI_GETSELECTIONEMPTY))
            HTMLMemo->replaceSelectedText(openTag + HTMLMemo->selectedText() + closeTag);
        else
            TypeText(openTag + closeTag);
    });
}

void THTMLEditForm::btnBRClick()
{
    EditAsOneStep([this] { TypeText("<br>"); });
}

void THTMLEditForm::btnAddLinkClick()
{
    const QString style = Underlined->isChecked() ? QString() : QString(" style=text-decoration:none");
    const QString link = "<a href=\"" + LinkURL->text() + "\"" + style + ">" + LinkText->text() + "</a>";
    EditAsOneStep([&] { TypeText(link); });
}

void THTMLEditForm::btnNewClick()
{
    ReplaceText(QString());
}

void THTMLEditForm::ReplaceText(const QString& text)
{
    EditAsOneStep([&] { HTMLMemo->setText(text); });
}

void THTMLEditForm::btnLoadClick()
{
    const QString fileName = UiServices::instance().GetOpenFileName(
        this, "Open From File", QString(), "HTML documents (*.htm *.html)");
    // A failure is shown by the error boundary; the focus goes back to the editor after it.
    HTMLMemo->setFocus();
    if (fileName.isEmpty())
        return;
    ReplaceText(SplitLines(DecodeFileText(QByteArray::fromStdString(leafwright::ReadFileBytes(
                               std::filesystem::path(QFile::encodeName(fileName).toStdString())))))
                    .join(u'\n'));
}
