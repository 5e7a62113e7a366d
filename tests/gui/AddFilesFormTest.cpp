/*
 * Tests the add-files dialog: loading a bar-separated list into its FilesList, joining it back,
 * and its add, remove, select, OK and Cancel buttons. Before each test function, init installs a
 * fresh FakeUiServices through ScopedUiServices, so file dialogs the form opens are answered and
 * recorded by the fake. cleanup removes that installation after each test function. Entries reads
 * the list back as plain strings for comparison.
 */
#include "FakeUiServices.h"
#include "GuiTestSupport.h"
#include "base/AppFolder.h"
#include "dialogs/TAddFilesForm.h"

#include <optional>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace leafwright;

namespace {

// Collects the text of every FilesList row in display order; the form must have a QListWidget with
// that object name.
QStringList Entries(TAddFilesForm& form)
{
    QStringList entries;
    auto* list = form.findChild<QListWidget*>("FilesList");
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->item(i)->text());
    return entries;
}

} // namespace

class AddFilesFormTest : public QObject {
    Q_OBJECT

private:
    FakeUiServices ui;
    // Optional so the installation can be made in init and ended in cleanup for each test
    // function.
    std::optional<ScopedUiServices> installed;

private slots:
    void init()
    {
        // A new fake drops answers and recordings left by the previous test function before it is
        // installed.
        ui = FakeUiServices();
        installed.emplace(ui);
    }
    void cleanup() { installed.reset(); }

    void loadAndJoin_data();
    void loadAndJoin();
    void loadReplacesTheList();
    void addFile();
    void removeFile();
    void selectFile();
    void okAndCancel();
    void screenshot();
};

// The rows fix the parsing rules: split on '|', drop empty or whitespace-only pieces between bars,
// but keep a blank piece after the last bar, a lone blank with no bar, spaces around paths and
// duplicates. For example, "a| \t |b" loads as {"a","b"} and joins as "a|b".
void AddFilesFormTest::loadAndJoin_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("joined");

    QTest::newRow("empty") << "" << QStringList() << "";
    QTest::newRow("one path") << "/a/b.txt" << QStringList { "/a/b.txt" } << "/a/b.txt";
    QTest::newRow("three in order") << "c|a|b" << QStringList { "c", "a", "b" } << "c|a|b";
    QTest::newRow("empty piece inside") << "a||b" << QStringList { "a", "b" } << "a|b";
    QTest::newRow("bar first") << "|a|b" << QStringList { "a", "b" } << "a|b";
    QTest::newRow("bar last") << "a|b|" << QStringList { "a", "b" } << "a|b";
    QTest::newRow("only bars") << "||" << QStringList() << "";
    QTest::newRow("spaces between bars vanish") << "a|   |b" << QStringList { "a", "b" } << "a|b";
    QTest::newRow("tab and spaces between bars vanish") << "a| \t |b" << QStringList { "a", "b" } << "a|b";
    QTest::newRow("spaces after the last bar stay") << "a|b|  " << QStringList { "a", "b", "  " } << "a|b|  ";
    QTest::newRow("only spaces, no bar") << " " << QStringList { " " } << " ";
    QTest::newRow("blanks around paths stay") << " a | b " << QStringList { " a ", " b " } << " a | b ";
    QTest::newRow("duplicates stay") << "a|a" << QStringList { "a", "a" } << "a|a";
}

void AddFilesFormTest::loadAndJoin()
{
    QFETCH(QString, value);
    QFETCH(QStringList, entries);
    QFETCH(QString, joined);
    TAddFilesForm form;
    form.LoadFileList(value);
    QCOMPARE(Entries(form), entries);
    QCOMPARE(form.JoinedFiles(), joined);
}

// A second load must replace the rows, not append to them.
void AddFilesFormTest::loadReplacesTheList()
{
    TAddFilesForm form;
    form.LoadFileList("a|b");
    form.LoadFileList("c");
    QCOMPARE(Entries(form), QStringList { "c" });
}

void AddFilesFormTest::addFile()
{
    TAddFilesForm form;
    form.LoadFileList("a");
    auto* edit = form.findChild<QLineEdit*>("editFile");
    // Empty, spaced and tab-only entries must each be refused, leaving only "a".
    for (const char* blank : { "", "   ", "\t" }) {
        edit->setText(blank);
        Click(form, "btnAddFile");
    }
    QCOMPARE(Entries(form), QStringList { "a" });

    // The text is added untrimmed and without checking that the file exists; a second click adds
    // it again, and the edit keeps its text.
    edit->setText(" /no/such file.txt ");
    Click(form, "btnAddFile");
    Click(form, "btnAddFile");
    QCOMPARE(Entries(form), (QStringList { "a", " /no/such file.txt ", " /no/such file.txt " }));
    QCOMPARE(edit->text(), QString(" /no/such file.txt "));
    QCOMPARE(form.JoinedFiles(), QString("a| /no/such file.txt | /no/such file.txt "));
}

void AddFilesFormTest::removeFile()
{
    TAddFilesForm form;
    form.LoadFileList("a|b|c");
    // With no current row, Remove leaves the list unchanged.
    Click(form, "btnRemoveFile");
    QCOMPARE(Entries(form), (QStringList { "a", "b", "c" }));

    auto* list = form.findChild<QListWidget*>("FilesList");
    list->setCurrentRow(1);
    Click(form, "btnRemoveFile");
    QCOMPARE(Entries(form), (QStringList { "a", "c" }));
}

void AddFilesFormTest::selectFile()
{
    TAddFilesForm form;
    form.LoadFileList("a");
    auto* edit = form.findChild<QLineEdit*>("editFile");
    edit->setText("typed");

    // An empty answer list stands for a cancelled dialog, which must leave the typed text alone.
    ui.fileAnswers.clear(); // cancelled
    Click(form, "btnSelectFile");
    QCOMPARE(edit->text(), QString("typed"));

    ui.fileAnswers = { "/docs/chosen.doc" };
    Click(form, "btnSelectFile");
    QCOMPARE(edit->text(), QString("/docs/chosen.doc"));
    // A chosen file only fills the edit field; it is not added to the list.
    QCOMPARE(Entries(form), QStringList { "a" });

    const QString appFolder = QString::fromStdString(ExecutableFolder().string());
    const QString asked = "Open|" + appFolder + "|All documents (*.doc *.docx *.odt *.rtf *.txt)";
    // Both clicks, cancelled or not, asked with the title "Open", the executable's folder and the
    // document filter.
    QCOMPARE(ui.fileDialogs, (QStringList { asked, asked }));
}

void AddFilesFormTest::okAndCancel()
{
    {
        TAddFilesForm form;
        form.LoadFileList("a|b");
        // ExecClicking runs the dialog modally and clicks from inside its loop; -1 would mean the
        // dialog stayed open.
        QCOMPARE(ExecClicking(form, "btnOK"), int(QDialog::Accepted));
        QCOMPARE(form.JoinedFiles(), QString("a|b"));
    }
    {
        TAddFilesForm form;
        form.LoadFileList("a|b");
        QCOMPARE(ExecClicking(form, "btnCancel"), int(QDialog::Rejected));
        // Cancel must not change the dialog's size from 426x201.
        QCOMPARE(form.size(), QSize(426, 201));
    }
}

// Saves a picture of the dialog for the documentation when LEAFWRIGHT_SCREENSHOT_DIR is set.
void AddFilesFormTest::screenshot()
{
    // Without the variable the test is skipped, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("LEAFWRIGHT_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("LEAFWRIGHT_SCREENSHOT_DIR not set");
    TAddFilesForm form;
    form.LoadFileList(
        "/home/ann/articles/roses.txt|/home/ann/articles/tulips.doc|/home/ann/articles/herbs.rtf");
    form.findChild<QLineEdit*>("editFile")->setText("/home/ann/articles/orchids.txt");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.grab().save(QDir(folder).filePath("dialog-multiple-files.png")));
}

QTEST_MAIN(AddFilesFormTest)
#include "AddFilesFormTest.moc"
