/*
 * A dialog that edits a list of file paths held as one "|"-separated string. LoadFileList splits
 * that string into list entries. The Add, Remove and Open buttons change either the list or the
 * path edit. JoinedFiles joins the entries back into one string for the caller to read. The grid's
 * first row holds the list and its remove button; the second holds the path edit, the file chooser
 * and the Add File button.
 */
#include "dialogs/TAddFilesForm.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/DialogFrame.h"

#include "base/AppFolder.h"
#include "dialogs/DialogIcons.h"
#include "ui/UiServices.h"
#include "ui/WindowCentring.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace leafwright;

namespace {

// Blank: empty, or only characters of code 32 or below.
bool IsBlankText(const QString& text)
{
    // Each UTF-16 unit is checked on its own, so any character above code 32, including non-ASCII
    // spaces, makes the text non-blank.
    for (QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

QToolButton* MakeSmallButton(QWidget* parent, const char* name, const QIcon& icon, const QString& hint)
{
    QToolButton* button = MakeIconButton(parent, name, icon, hint);
    // A height of 23 lines the tool buttons up with the Add File push button, which has the same
    // fixed height.
    button->setFixedHeight(23);
    return button;
}

} // namespace

TAddFilesForm::TAddFilesForm(QWidget* parent)
    : QDialog(parent)
{
    StartDialog(this, "AddFilesForm", "Choose Multiple Files", "Verdana");
    setFixedSize(426, 201);
    const FramedBody body = MakeFramedBody(this, "FilesFrame", 6);
    QWidget* frame = body.frame;
    QGridLayout* grid = body.grid;

    FilesList = new QListWidget(frame);
    FilesList->setObjectName("FilesList");
    // With single selection at most one item is selected, and btnRemoveFileClick treats it as the
    // current row.
    FilesList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* filesLabel = new QLabel("Files:", frame);
    filesLabel->setBuddy(FilesList);
    auto* btnRemoveFile
        = MakeSmallButton(frame, "btnRemoveFile", DialogIcons::RedCross(), "Remove Selected File");
    btnRemoveFile->setFixedWidth(30);

    editFile = new QLineEdit(frame);
    editFile->setObjectName("editFile");
    auto* addLabel = new QLabel("Add File:", frame);
    addLabel->setBuddy(editFile);
    auto* btnSelectFile = MakeSmallButton(frame, "btnSelectFile", DialogIcons::OpenFolder(), "Select File");
    btnSelectFile->setText("Open");
    btnSelectFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* btnAddFile = new QPushButton("Add File", frame);
    btnAddFile->setObjectName("btnAddFile");
    // As with OK and Cancel, auto-default is off so that Return in editFile does not press Add
    // File.
    btnAddFile->setAutoDefault(false);
    btnAddFile->setFixedHeight(23);

    grid->addWidget(filesLabel, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    // The list spans columns 1 and 2, above the edit and the Open button. The stretches below give
    // column 1 the spare width and row 0 the spare height.
    grid->addWidget(FilesList, 0, 1, 1, 2);
    grid->addWidget(btnRemoveFile, 0, 3, Qt::AlignTop);
    grid->addWidget(addLabel, 1, 0);
    grid->addWidget(editFile, 1, 1);
    grid->addWidget(btnSelectFile, 1, 2);
    grid->addWidget(btnAddFile, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    // The OK/Cancel row is added after the frame's widgets are made, so it sits under the frame
    // and comes last in Tab order.
    body.outer->addLayout(MakeOkCancelRow(this));

    connect(btnRemoveFile, &QToolButton::clicked, this, &TAddFilesForm::btnRemoveFileClick);
    connect(btnSelectFile, &QToolButton::clicked, this, &TAddFilesForm::btnSelectFileClick);
    connect(btnAddFile, &QPushButton::clicked, this, &TAddFilesForm::btnAddFileClick);
}

TAddFilesForm::~TAddFilesForm() = default;

// Pieces before a bar are kept unless blank; the piece after the last bar only unless empty,
// so a value ending in "| " keeps an entry of one space. Kept pieces stay untrimmed.
void TAddFilesForm::LoadFileList(const QString& value)
{
    // Clearing first makes each load replace the list rather than add to it. For example, "a||b| "
    // gives the entries "a", "b" and " ".
    FilesList->clear();
    qsizetype start = 0;
    // Each pass takes the piece between the previous bar and this one. The loop ends when no bar
    // follows start.
    for (qsizetype bar = value.indexOf(u'|'); bar >= 0; bar = value.indexOf(u'|', start)) {
        const QString piece = value.mid(start, bar - start);
        if (!IsBlankText(piece))
            FilesList->addItem(piece);
        start = bar + 1;
    }
    // The tail after the last bar is kept whenever it is non-empty, even if blank. When the value
    // has no bar at all, the tail is the whole value.
    if (start < value.size())
        FilesList->addItem(value.mid(start));
}

QString TAddFilesForm::JoinedFiles() const
{
    QStringList entries;
    for (int i = 0; i < FilesList->count(); ++i)
        entries.append(FilesList->item(i)->text());
    return entries.join(u'|');
}

void TAddFilesForm::btnAddFileClick()
{
    const QString path = editFile->text();
    // Blank paths are ignored. Duplicates are not checked, so the same path can be added more than
    // once.
    if (!IsBlankText(path))
        FilesList->addItem(path);
}

void TAddFilesForm::btnRemoveFileClick()
{
    const int row = FilesList->currentRow();
    // currentRow can stay set after the selection is cleared, so the item must also be selected.
    // takeItem hands ownership back to the caller, which is why the item is deleted.
    if (row >= 0 && FilesList->item(row)->isSelected())
        delete FilesList->takeItem(row);
}

void TAddFilesForm::btnSelectFileClick()
{
    // The chooser starts in the executable's folder and offers only the listed document types.
    const QString appFolder = QString::fromStdString(ExecutableFolder().string());
    const QString path = UiServices::instance().GetOpenFileName(
        this, "Open", appFolder, "All documents (*.doc *.docx *.odt *.rtf *.txt)");
    // An empty result leaves the edit's text as it was.
    if (!path.isEmpty())
        editFile->setText(path);
}

void TAddFilesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring runs after the base handler, each time the dialog is shown.
    CentreOnScreen(*this);
}
