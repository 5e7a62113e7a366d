/*
 * Tests the HTML editor dialog: toolbar buttons that insert tags into the QsciScintilla editor,
 * line-break handling of setDocumentText and documentText, the preview that follows the text,
 * layout, loading from a file, Escape, and links opened from the preview. SetMarked and Marked
 * write and read editor states as strings where "[" and "]" mark a selection and "^" the caret, so
 * each insertion row is one before/after pair. Before each test function, init installs a fresh
 * FakeUiServices, which answers file dialogs and records messages, dialogs and opened links.
 * cleanup ends that installation.
 */
#include "FakeUiServices.h"
#include "GuiTestSupport.h"
#include "dialogs/THTMLEditForm.h"
#include "ui/TWebPreview.h"
#include "ui/WebPreviewEngine.h"

#include <optional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <Qsci/qsciscintilla.h>

namespace {

// Finds the editor by object name; null if the form has none.
QsciScintilla* Memo(THTMLEditForm& form)
{
    return form.findChild<QsciScintilla*>("HTMLMemo");
}

TWebPreview* Preview(THTMLEditForm& form)
{
    return form.findChild<TWebPreview*>("HTMLPreview");
}

// The text of the HTML the preview was last given.
QString PreviewText(THTMLEditForm& form)
{
    // Parsing the HTML and taking its plain text lets checks ignore markup.
    QTextDocument given;
    given.setHtml(Preview(form)->html());
    return given.toPlainText();
}

// Puts `marked` into the editor with an empty undo history: "[" and "]" mark a selection
// (the anchor at "[", the caret at "]"), "^" the caret. Gives the text without the marks.
QString SetMarked(QsciScintilla* memo, const QString& marked)
{
    // Traced on "say [hello] there": the text becomes "say hello there", anchor 4 and caret 9. For
    // "say ]hello[ there" the caret is 4 and the anchor 9, a backwards selection.
    QString text;
    // -1 means no "[" was seen; the selection then collapses to the caret.
    long anchor = -1;
    long caret = 0;
    for (QChar c : marked) {
        if (c == '[')
            anchor = long(text.size());
        else if (c == ']' || c == '^')
            caret = long(text.size());
        else
            text += c;
    }
    memo->setText(text);
    // Emptying the undo history means a single undo in insertions must return to exactly this
    // text, with nothing left to undo.
    memo->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    memo->SendScintilla(QsciScintilla::SCI_SETSEL, anchor < 0 ? caret : anchor, caret);
    return text;
}

// The editor's text with "^" at the caret (the texts here are ASCII: positions are bytes).
QString Marked(QsciScintilla* memo)
{
    QString text = memo->text();
    const long caret = memo->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // For "ab<b></b>cd" with the caret at 9 this gives "ab<b></b>^cd".
    text.insert(caret, '^');
    return text;
}

} // namespace

class HTMLEditFormTest : public QObject {
    Q_OBJECT

private:
    FakeUiServices ui;
    std::optional<ScopedUiServices> installed;
    // Holds the files written by the loading tests.
    QTemporaryDir temp;

private slots:
    void init()
    {
        ui = FakeUiServices();
        installed.emplace(ui);
    }
    void cleanup() { installed.reset(); }

    void insertions_data();
    void insertions();
    void documentText_data();
    void documentText();
    void previewStartsOnShowAndFollowsPausesInTyping();
    void focusReturnsToEditor();
    void previewFollowsDialogWidth();
    void newEmptiesAndOkCancel();
    void loadFromFile_data();
    void loadFromFile();
    void loadFromUnreadableFile_data();
    void loadFromUnreadableFile();
    void escapeClosesTheEditor();
    void previewIsABrowsersView();
    void lineBreakHintIsPlainText();
    void screenshot();
};

// Each wrapping button is tried on an empty editor and on forward and backward selections, ending
// with the caret after the closing tag. In overwrite mode, an insertion removes as many characters
// after the caret as it inserts, stopping at the line end: "<b></b>" is 7 characters, "<br>"
// removes "two " (4), and the 32-character link removes 32 digits, leaving "23456789xyz".
void HTMLEditFormTest::insertions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("before"); // "[" "]" selection, "^" caret
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("underlined");
    QTest::addColumn<QString>("after"); // "^" caret

    const struct {
        const char* button;
        const char* open;
        const char* close;
    } tags[] = {
        { "btnBold", "<b>", "</b>" },
        { "btnItalic", "<i>", "</i>" },
        { "btnUnderline", "<u>", "</u>" },
        { "btnLeft", "<DIV ALIGN=left>", "</DIV>" },
        { "btnCenter", "<CENTER>", "</CENTER>" },
        { "btnRight", "<DIV ALIGN=right>", "</DIV>" },
    };
    for (const auto& tag : tags) {
        const QString open = tag.open;
        const QString close = tag.close;
        QTest::addRow("%s empty editor", tag.button)
            << tag.button << "^" << false << true << open + close + "^";
        QTest::addRow("%s word selected", tag.button) << tag.button << "say [hello] there" << false << true
                                                      << "say " + open + "hello" + close + "^ there";
        QTest::addRow("%s selected backwards", tag.button)
            << tag.button << "say ]hello[ there" << false << true
            << "say " + open + "hello" + close + "^ there";
    }
    QTest::newRow("bold inserts between characters") << "btnBold"
                                                     << "ab^cd\nxy" << false << true << "ab<b></b>^cd\nxy";
    QTest::newRow("bold overwrites seven characters")
        << "btnBold"
        << "a^bcdefghij\nxy" << true << true << "a<b></b>^ij\nxy";
    QTest::newRow("bold overwrites only up to the line end")
        << "btnBold"
        << "a^bc\nxyz" << true << true << "a<b></b>^\nxyz";
    QTest::newRow("bold over several lines")
        << "btnBold"
        << "o[ne\ntw]o\nthree" << false << true << "o<b>ne\ntw</b>^o\nthree";
    QTest::newRow("br at caret") << "btnBR"
                                 << "one^two" << false << true << "one<br>^two";
    QTest::newRow("br overwrites") << "btnBR"
                                   << "one^two three" << true << true << "one<br>^three";
    QTest::newRow("br replaces selection") << "btnBR"
                                           << "say [hello] there" << false << true << "say <br>^ there";
    QTest::newRow("link underlined") << "btnAddLink"
                                     << "^" << false << true << "<a href=\"Link URL\">Link Text</a>^";
    // With Underlined unchecked, the link gets style=text-decoration:none.
    QTest::newRow("link not underlined")
        << "btnAddLink"
        << "^" << false << false << "<a href=\"Link URL\" style=text-decoration:none>Link Text</a>^";
    QTest::newRow("link replaces selection")
        << "btnAddLink"
        << "go [here] now" << false << true << "go <a href=\"Link URL\">Link Text</a>^ now";
    QTest::newRow("link in overwrite mode") << "btnAddLink"
                                            << "^0123456789012345678901234567890123456789xyz\nkeep" << true
                                            << true << "<a href=\"Link URL\">Link Text</a>^23456789xyz\nkeep";
}

void HTMLEditFormTest::insertions()
{
    QFETCH(QString, button);
    QFETCH(QString, before);
    QFETCH(bool, overwrite);
    QFETCH(bool, underlined);
    QFETCH(QString, after);

    THTMLEditForm form;
    QsciScintilla* memo = Memo(form);
    QVERIFY(memo);
    form.findChild<QCheckBox*>("Underlined")->setChecked(underlined);

    const QString plain = SetMarked(memo, before);
    memo->setOverwriteMode(overwrite);
    // A stale preview proves that the click, not setup, refreshed it.
    Preview(form)->ShowHtml("stale");

    // Click takes a char pointer, hence the Latin-1 conversion.
    Click(form, button.toLatin1().constData());
    QCOMPARE(Marked(memo), after);
    QCOMPARE(memo->hasSelectedText(), false);
    // The selection must be empty as Scintilla itself reports it, not only through QScintilla.
    QCOMPARE(memo->SendScintilla(QsciScintilla::SCI_GETSELECTIONEMPTY), 1L);
    // The preview shows the new text.
    QCOMPARE(Preview(form)->html(), memo->text());

    // The whole insertion is one undo step.
    memo->undo();
    QCOMPARE(memo->text(), plain);
    QCOMPARE(memo->isUndoAvailable(), false);
}

// CR LF, a lone CR and LF each become LF, a final line without a break gets one, and LF followed
// by CR counts as two breaks: "a\n\rb" gives "a\n\nb\n".
void HTMLEditFormTest::documentText_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("get");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one line without break") << "x"
                                            << "x\n";
    QTest::newRow("one line with break") << "x\r\n"
                                         << "x\n";
    QTest::newRow("CR LF, CR and LF") << "a\r\nb\rc\nd"
                                      << "a\nb\nc\nd\n";
    QTest::newRow("empty line kept at the end") << "a\r\n\r\n"
                                                << "a\n\n";
    QTest::newRow("empty lines inside") << "a\n\n\nb\n"
                                        << "a\n\n\nb\n";
    QTest::newRow("LF CR is two breaks") << "a\n\rb"
                                         << "a\n\nb\n";
}

void HTMLEditFormTest::documentText()
{
    QFETCH(QString, set);
    QFETCH(QString, get);
    THTMLEditForm form;
    form.setDocumentText(set);
    QCOMPARE(form.documentText(), get);
    // Setting the text is not an edit that Undo could take back.
    QCOMPARE(Memo(form)->isUndoAvailable(), false);
    // What comes back goes in again unchanged.
    form.setDocumentText(get);
    QCOMPARE(form.documentText(), get);
}

void HTMLEditFormTest::previewStartsOnShowAndFollowsPausesInTyping()
{
    THTMLEditForm form;
    form.setDocumentText("<b>bottom</b> links");
    // Before the dialog is shown the preview holds nothing.
    QCOMPARE(PreviewText(form), QString());
    // The engine starts as the dialog shows, before the editor takes the keyboard.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Either an engine exists or the preview shows its PreviewUnavailable widget instead.
    QVERIFY(Preview(form)->engine() || Preview(form)->findChild<QWidget*>("PreviewUnavailable"));
    QCOMPARE(PreviewText(form), QString("bottom links"));

    // Keys typed close together leave the preview alone; it follows once typing pauses.
    Memo(form)->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    // The five characters of " more" are typed 20 ms apart, closer together than the preview
    // waits.
    for (const char key : QByteArray(" more")) {
        QTest::keyClick(Memo(form), key);
        QTest::qWait(20);
    }
    QCOMPARE(PreviewText(form), QString("bottom links"));
    // Waits up to 5000 ms for the pause in typing to refresh the preview.
    QTRY_COMPARE_WITH_TIMEOUT(PreviewText(form), QString("bottom links more"), 5000);
}

void HTMLEditFormTest::focusReturnsToEditor()
{
    THTMLEditForm form;
    form.setDocumentText("text");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Memo(form)));

    auto* linkText = form.findChild<QLineEdit*>("LinkText");
    linkText->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(linkText));
    // Adding a link must hand focus back to the editor and leave the LinkText field's value as it
    // was.
    Click(form, "btnAddLink");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Memo(form)));
    QCOMPARE(linkText->text(), QString("Link Text"));
}

void HTMLEditFormTest::previewFollowsDialogWidth()
{
    THTMLEditForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(690, 600));
    const int outer = form.frameGeometry().width();
    // The preview is 25 pixels narrower than the dialog's outer frame.
    QCOMPARE(Preview(form)->width(), outer - 25);

    form.resize(form.width() + 100, form.height() + 50);
    // Retried because the layout may apply the resize after this call returns.
    QTRY_COMPARE(Preview(form)->width(), outer + 100 - 25);
    // The editor takes the extra height; the strips keep theirs.
    QCOMPARE(form.findChild<QWidget*>("PreviewStrip")->height(), 189);
    QCOMPARE(form.findChild<QWidget*>("ToolbarStrip")->height(), 73);
    QCOMPARE(form.findChild<QWidget*>("BottomStrip")->height(), 41);
}

void HTMLEditFormTest::newEmptiesAndOkCancel()
{
    {
        THTMLEditForm form;
        // OK must return the text with its breaks made LF and a final break added.
        form.setDocumentText("links\r\nmore");
        QCOMPARE(ExecClicking(form, "btnOK"), int(QDialog::Accepted));
        QCOMPARE(form.documentText(), QString("links\nmore\n"));
    }
    {
        THTMLEditForm form;
        form.setDocumentText("links");
        QCOMPARE(ExecClicking(form, "btnCancel"), int(QDialog::Rejected));
    }
    {
        THTMLEditForm form;
        form.setDocumentText("links");
        // New empties both the editor and the preview, and OK then keeps the empty text.
        Click(form, "btnNew");
        QCOMPARE(form.documentText(), QString());
        QCOMPARE(PreviewText(form), QString());
        QCOMPARE(ExecClicking(form, "btnOK"), int(QDialog::Accepted));
        QCOMPARE(form.documentText(), QString());
    }
}

void HTMLEditFormTest::loadFromFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    // An empty file gives empty text; bytes that are not valid UTF-8 still load as the same text
    // as the UTF-8 row; a NUL byte ends the text, so "ab\0cd" (5 bytes) gives "ab\n".
    QTest::newRow("mixed breaks") << QByteArray("<i>a</i>\r\nb\rc\nd\r\n") << "<i>a</i>\nb\nc\nd\n";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9") << QString::fromUtf8("caf\xC3\xA9\n");
    QTest::newRow("single-byte") << QByteArray("caf\xE9") << QString::fromUtf8("caf\xC3\xA9\n");
    QTest::newRow("NUL ends the text") << QByteArray("ab\0cd", 5) << "ab\n";
}

void HTMLEditFormTest::loadFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QVERIFY(temp.isValid());
    const QString path = temp.filePath("links.htm");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();

    THTMLEditForm form;
    form.setDocumentText("old\r\ntext");
    ui.fileAnswers = { path };
    Click(form, "btnLoad");
    // The dialog is asked with the title "Open From File", no initial folder and the HTML filter.
    QCOMPARE(ui.fileDialogs, QStringList { "Open From File||HTML documents (*.htm *.html)" });
    QCOMPARE(ui.messages, QStringList());
    QCOMPARE(form.documentText(), text);
    // The preview is empty exactly when the loaded text is blank.
    QCOMPARE(PreviewText(form).isEmpty(), text.trimmed().isEmpty());

    // Cancelling the file dialog changes nothing.
    ui.fileAnswers.clear();
    Click(form, "btnLoad");
    QCOMPARE(form.documentText(), text);
}

void HTMLEditFormTest::loadFromUnreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.htm"
                             << "No such file or directory";
    QTest::newRow("folder") << ""
                            << "Is a directory";
}

void HTMLEditFormTest::loadFromUnreadableFile()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QVERIFY(temp.isValid());
    // An empty name selects the temporary folder itself, which cannot be read as a file.
    const QString path = name.isEmpty() ? temp.path() : temp.filePath(name);

    THTMLEditForm form;
    form.setDocumentText("kept");
    ui.fileAnswers = { path };
    // Shown so the test can check that an error box leaves the dialog open.
    form.show();
    Click(form, "btnLoad");
    // The error names the path and the system's reason; the old text stays, with its break added.
    QCOMPARE(
        ui.messages, QStringList { "Leafwright|Cannot read file \"" + path + "\": " + reason + "|error" });
    QCOMPARE(form.documentText(), QString("kept\n"));
    QCOMPARE(form.isVisible(), true);
}

// The preview is a browser's view of the code; a link clicked in it opens in the user's
// browser and the preview stays on the code.
void HTMLEditFormTest::previewIsABrowsersView()
{
    THTMLEditForm form;
    // The link is a 400-pixel block, so a click at (20,20) lands on it.
    form.setDocumentText(
        "<a href=\"https://example.org/away\" style=\"display:block;height:400px\">away</a>");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(PreviewPageText(*Preview(form)), QString("away"));
    QWidget* view = Preview(form)->engine()->widget();
    // Clicks go to the view's focus proxy when it has one, since that widget takes the input.
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    QTRY_VERIFY(input->isVisible());
    QTest::mouseMove(input, QPoint(20, 20));
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The link must reach the fake's opened list within 20 s, and the preview must still show the
    // code afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(ui.opened, QStringList { "https://example.org/away" }, 20000);
    QCOMPARE(PreviewPageText(*Preview(form)), QString("away"));
}

// Escape in the code editor closes the dialog as Cancel does, keeping nothing.
void HTMLEditFormTest::escapeClosesTheEditor()
{
    THTMLEditForm form;
    form.setDocumentText("kept");
    // Keys are sent from inside exec's event loop, after the dialog has started running.
    QTimer::singleShot(0, &form, [&form] {
        QTest::keyClicks(Memo(form), "typed");
        QTest::keyClick(Memo(form), Qt::Key_Escape);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // After 10 s the guard ends the dialog with -1, so a dialog that ignores Escape fails the
    // comparison instead of hanging.
    connect(&guard, &QTimer::timeout, &form, [&form] { form.done(-1); });
    guard.start(10000);
    QCOMPARE(form.exec(), int(QDialog::Rejected));
}

// The hint shows the tag as text, on one line.
void HTMLEditFormTest::lineBreakHintIsPlainText()
{
    THTMLEditForm form;
    const QString tip = form.findChild<QAbstractButton*>("btnBR")->toolTip();
    QTextDocument shown;
    // The tooltip may be markup or plain text; either way, its shown text must contain "<br>"
    // literally.
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), QString("Insert New Line (<br>)"));
}

// Saves a picture of the dialog for the documentation when LEAFWRIGHT_SCREENSHOT_DIR is set.
void HTMLEditFormTest::screenshot()
{
    // Without the variable the test is skipped, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("LEAFWRIGHT_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("LEAFWRIGHT_SCREENSHOT_DIR not set");
    THTMLEditForm form;
    form.setDocumentText(
        "<CENTER>\r\n<a href=\"index.html\">Home</a> | <a href=\"about.html\">About</a> |\r\n"
        "<a href=\"contact.html\" style=text-decoration:none>Contact</a><br>\r\n"
        "<i>Copyright 2026 Example Garden Guides</i>\r\n</CENTER>");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyRelease(Memo(form), Qt::Key_Down);
    QVERIFY(form.grab().save(QDir(folder).filePath("dialog-html-editor.png")));
}

QTEST_MAIN(HTMLEditFormTest)
#include "HTMLEditFormTest.moc"
