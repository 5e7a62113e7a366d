/*
 * Tests the form-builder dialog by filling its ten line edits by object name and comparing
 * BuildFormHTML with expected markup. The expected markup is assembled from Header, one Row per
 * complete field, and kFooter. Other cases check that typed texts survive both Cancel and OK, that
 * Return in an edit accepts the dialog, and, when an environment variable names a folder, save a
 * picture of the dialog. The fake UI services are installed for as long as the test object lives.
 */
#include "FakeUiServices.h"
#include "GuiTestSupport.h"
#include "dialogs/THTMLForm.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Object names in the column order of the data rows: the action, then caption and name for each of
// four fields, then the form caption. Fill and Texts index this array by position, so reordering
// it shifts the meaning of every test row.
const char* const kEditNames[] = { "FormAction", "Field1C", "Field1N", "Field2C", "Field2N", "Field3C",
    "Field3N", "Field4C", "Field4N", "FormCaption" };

// Closing submit row that ends every expected form, including one with no field rows.
const QString kFooter
    = "<tr><td align=center colspan=2><input type=submit name=Submit value=Submit></td></tr></form></table>";

// Opening markup the dialog is expected to produce. The caption sits inside bold tags and the
// action inside single quotes, both inserted verbatim with no escaping, which the "HTML characters
// go in unchanged" row relies on.
QString Header(const QString& caption, const QString& action)
{
    return "<table width='40%' bgcolor='#eeeeee' ><tr><td align=center colspan=2><font face=arial size=2><b>"
        + caption + "</b></font></td></tr><form action='" + action + "'>";
}

// One expected field row: the caption in the left cell and the name as the unquoted name attribute
// of a text input.
QString Row(const QString& caption, const QString& name)
{
    return "<tr><td bgcolor='#FFFFFF' width='40%'><font face=arial size=1>" + caption
        + "</font></td><td bgcolor='#FFFFFF' width='60%'><input type=text name=" + name + "></td></tr>";
}

// The ten edits in the order of kEditNames.
void Fill(THTMLForm& form, const QStringList& texts)
{
    // texts.value(i) gives an empty string past the end of the list, so a shorter list leaves the
    // remaining edits empty. findChild returns null if an edit is renamed, and the call then
    // dereferences it.
    for (int i = 0; i < 10; ++i)
        form.findChild<QLineEdit*>(kEditNames[i])->setText(texts.value(i));
}

// Reads the edits back in kEditNames order, so the result lines up with the list that was passed
// to Fill.
QStringList Texts(THTMLForm& form)
{
    QStringList texts;
    for (const char* name : kEditNames)
        texts.append(form.findChild<QLineEdit*>(name)->text());
    return texts;
}

} // namespace

// Each slot builds its own THTMLForm, so no dialog state carries over between cases.
class HTMLFormTest : public QObject {
    Q_OBJECT
    FakeUiServices ui;
    // Declared after ui so that it is constructed after the fake it installs and destroyed before
    // it.
    ScopedUiServices installed { ui };

private slots:
    void buildFormHTML_data();
    void buildFormHTML();
    void textsSurviveEveryClosing();
    void returnInAnEditPressesOk();
    void screenshot();
};

void HTMLFormTest::buildFormHTML_data()
{
    // action, 1C, 1N, 2C, 2N, 3C, 3N, 4C, 4N, form caption
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("html");

    // With every edit empty, the header keeps its empty caption and empty action, and only the
    // footer follows it.
    QTest::newRow("all empty: only the submit button")
        << QStringList(10, QString())
        << "<table width='40%' bgcolor='#eeeeee' ><tr><td align=center colspan=2><font face=arial "
           "size=2><b></b>"
           "</font></td></tr><form action=''><tr><td align=center colspan=2><input type=submit name=Submit "
           "value=Submit></td></tr></form></table>";
    QTest::newRow("four complete fields in order")
        << QStringList { "http://x/s", "Name", "name", "Email", "from", "City", "city", "Age", "age", "Join" }
        << Header("Join", "http://x/s") + Row("Name", "name") + Row("Email", "from") + Row("City", "city")
            + Row("Age", "age") + kFooter;
    // Whitespace-only text counts as blank. Field 1 has a blank caption, field 3 an empty name and
    // field 4 a name of blanks and a tab, so only field 2 gives a row.
    QTest::newRow("blank caption or name gives no row") << QStringList { "a", "  ", "n1", "C2", "n2", "C3",
        "", "C4", " \t ", "T" } << Header("T", "a") + Row("C2", "n2") + kFooter;
    // A row needs both parts: field 2 has a caption but no name, and field 3 has neither, so only
    // field 4 is written.
    QTest::newRow("name without caption, caption without name") << QStringList { "a", "", "n1", "C2", "", "",
        "", "C4", "n4", "" } << Header("", "a") + Row("C4", "n4") + kFooter;
    // Values are not trimmed, and the blanks appear in the output exactly as typed.
    QTest::newRow("blanks around values stay") << QStringList { " a ", " Name ", " n ", "", "", "", "", "",
        "", "  T" } << Header("  T", " a ") + Row(" Name ", " n ") + kFooter;
    QTest::newRow("HTML characters go in unchanged") << QStringList {
        "x?a=1&b='2'", "<i>Name</i>", "n\"q", "", "", "", "", "", "", "Tom & Jerry's <club>"
    } << Header("Tom & Jerry's <club>", "x?a=1&b='2'") + Row("<i>Name</i>", "n\"q") + kFooter;
    // %formCaption% in the action is matched regardless of letter case and becomes "Cap".
    // %FORMACTION% inside the action is left as written.
    QTest::newRow("action holding the caption placeholder, any case")
        << QStringList { "go/%formCaption%/%FORMACTION%", "", "", "", "", "", "", "", "", "Cap" }
        << Header("Cap", "go/Cap/%FORMACTION%") + kFooter;
    QTest::newRow("caption holding the action placeholder stays") << QStringList { "act", "", "", "", "", "",
        "", "", "", "%FORMACTION%" } << Header("%FORMACTION%", "act") + kFooter;
    // A field caption may use its own name placeholder: "Your %field1name%" with name "nm" becomes
    // "Your nm".
    QTest::newRow("field caption holding its name placeholder") << QStringList { "", "Your %field1name%",
        "nm", "", "", "", "", "", "", "" } << Header("", "") + Row("Your nm", "nm") + kFooter;
    QTest::newRow("field name holding its caption placeholder stays") << QStringList { "", "", "", "C2",
        "%FIELD2CAPTION%", "", "", "", "", "" } << Header("", "") + Row("C2", "%FIELD2CAPTION%") + kFooter;
    // Field 3's caption names field 4's placeholder, and it stays literal even though field 4 has
    // a name.
    QTest::newRow("another field's placeholder stays") << QStringList { "", "", "", "", "", "%FIELD4NAME%",
        "n3", "C4", "n4", "" } << Header("", "") + Row("%FIELD4NAME%", "n3") + Row("C4", "n4") + kFooter;
    QTest::newRow("non-ASCII text") << QStringList { "", QString::fromUtf8("Pr\xC3\xA9nom"), "p", "", "", "",
        "", "", "", QString::fromUtf8("\xE2\x82\xAC") }
                                    << Header(QString::fromUtf8("\xE2\x82\xAC"), "")
            + Row(QString::fromUtf8("Pr\xC3\xA9nom"), "p") + kFooter;
}

void HTMLFormTest::buildFormHTML()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, html);
    THTMLForm form;
    Fill(form, texts);
    QCOMPARE(form.BuildFormHTML(), html);
}

void HTMLFormTest::textsSurviveEveryClosing()
{
    THTMLForm form;
    QCOMPARE(Texts(form), QStringList(10, QString()));
    const QStringList typed { "act", "C1", "n1", "", "", "", "", "", "", "Cap" };
    Fill(form, typed);
    const QString html = form.BuildFormHTML();

    // Both ways of closing keep what was typed. The HTML built afterwards matches the HTML built
    // before the closings, and the dialog keeps its fixed 481 by 235 size.
    QCOMPARE(ExecClicking(form, "btnCancel"), int(QDialog::Rejected));
    QCOMPARE(Texts(form), typed);
    QCOMPARE(ExecClicking(form, "btnOK"), int(QDialog::Accepted));
    QCOMPARE(Texts(form), typed);
    QCOMPARE(form.BuildFormHTML(), html);
    QCOMPARE(form.size(), QSize(481, 235));
}

// Every field is one line: Enter in any of them makes the form, as OK does.
void HTMLFormTest::returnInAnEditPressesOk()
{
    THTMLForm form;
    bool openAfterReturn = true;
    // A zero-delay single shot runs once exec has started its event loop. If Return leaves the
    // dialog open, reject ends exec so the test fails on the result instead of hanging.
    QTimer::singleShot(0, &form, [&form, &openAfterReturn] {
        auto* action = form.findChild<QLineEdit*>("FormAction");
        action->setFocus();
        QTest::keyClick(action, Qt::Key_Return);
        openAfterReturn = form.isVisible();
        if (openAfterReturn)
            form.reject();
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QCOMPARE(openAfterReturn, false);
}

// Saves a picture of the dialog for the documentation when LEAFWRIGHT_SCREENSHOT_DIR is set.
void HTMLFormTest::screenshot()
{
    // An empty or unset variable skips the test, so ordinary runs write no file.
    const QString folder = qEnvironmentVariable("LEAFWRIGHT_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("LEAFWRIGHT_SCREENSHOT_DIR not set");
    THTMLForm form;
    Fill(form,
        { "https://lists.example.com/subscribe", "Your name:", "name", "Your email:", "email", "", "", "", "",
            "Join our newsletter" });
    form.show();
    // Waiting until the window is exposed lets it paint before grab takes the picture.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.grab().save(QDir(folder).filePath("dialog-form-builder.png")));
}

QTEST_MAIN(HTMLFormTest)
#include "HTMLFormTest.moc"
