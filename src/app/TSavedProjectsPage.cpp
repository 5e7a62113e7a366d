/*
 * Shows the saved projects as a flat, read-only list over a TProjectsModel and turns its four
 * button clicks into signals for the window to act on. Rows are matched by caption after
 * ToUpperAscii, so "Demo" and "DEMO" count as one project in AppendUnlessListed and RefreshRow.
 * The methods edit the model directly, and the selection, at most one row, is read from the view.
 */
#include "app/TSavedProjectsPage.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

#include "app/TProjectsModel.h"
#include "app/WidgetPlacing.h"
#include "base/TextLines.h"

using namespace leafwright;

namespace {

QPushButton* PictureCaptionButton(QWidget* parent, const QString& name, const QString& caption,
    QStyle::StandardPixmap picture, int x, int width)
{
    // Every button sits at y 368 with height 21, just below the list, which ends at 16 + 345 =
    // 361.
    QPushButton* button = PlaceButton(parent, name, caption, x, 368, width, 21);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

TSavedProjectsPage::TSavedProjectsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SavedProjectsPanel"));
    setFixedSize(639, 403);

    model_ = new TProjectsModel(this);
    ProjectsList = new QTreeView(this);
    ProjectsList->setObjectName(QStringLiteral("ProjectsList"));
    ProjectsList->setGeometry(8, 16, 617, 345);
    ProjectsList->setModel(model_);
    // No root decoration and no expanding, so the tree view reads as a flat three-column table.
    ProjectsList->setRootIsDecorated(false);
    ProjectsList->setItemsExpandable(false);
    ProjectsList->setUniformRowHeights(true);
    ProjectsList->setAllColumnsShowFocus(true);
    ProjectsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProjectsList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The user cannot edit cells in place.
    ProjectsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProjectsList->setTextElideMode(Qt::ElideRight);
    // The three columns share the list's width equally.
    ProjectsList->header()->setStretchLastSection(false);
    ProjectsList->header()->setSectionResizeMode(QHeaderView::Stretch);
    ProjectsList->header()->setSectionsMovable(false);

    btnRunProject = PictureCaptionButton(this, QStringLiteral("btnRunProject"), QStringLiteral("Run Project"),
        QStyle::SP_DialogApplyButton, 8, 121);
    btnEditProject = PictureCaptionButton(this, QStringLiteral("btnEditProject"),
        QStringLiteral("Edit Project"), QStyle::SP_FileDialogDetailedView, 136, 121);
    btnDeleteProject = PictureCaptionButton(this, QStringLiteral("btnDeleteProject"),
        QStringLiteral("Delete Project"), QStyle::SP_TrashIcon, 264, 121);
    btnCreateNewProject = PictureCaptionButton(this, QStringLiteral("btnCreateNewProject"),
        QStringLiteral("Create New Project >>"), QStyle::SP_FileIcon, 448, 177);

    // Clicks are forwarded as signals; the page itself runs no command.
    connect(btnRunProject, &QPushButton::clicked, this, &TSavedProjectsPage::runRequested);
    connect(btnEditProject, &QPushButton::clicked, this, &TSavedProjectsPage::editRequested);
    connect(btnDeleteProject, &QPushButton::clicked, this, &TSavedProjectsPage::deleteRequested);
    connect(btnCreateNewProject, &QPushButton::clicked, this, &TSavedProjectsPage::createRequested);
}

void TSavedProjectsPage::SetRows(std::vector<ProjectRow> rows)
{
    model_->SetRows(std::move(rows));
}

void TSavedProjectsPage::AppendUnlessListed(const std::string& name, const std::string& outputLocation)
{
    const std::string wanted = ToUpperAscii(name);
    for (int row = 0; row < model_->rowCount(); ++row)
        if (ToUpperAscii(model_->Row(row).name) == wanted)
            return;
    // A new row shows "N/A" as its Last Run until RefreshRow gives it one.
    model_->AppendRow(ProjectRow { name, "N/A", outputLocation });
}

void TSavedProjectsPage::RefreshRow(const ProjectRow& row)
{
    const std::string wanted = ToUpperAscii(row.name);
    for (int i = 0; i < model_->rowCount(); ++i)
        if (ToUpperAscii(model_->Row(i).name) == wanted) {
            // The listed caption keeps its own spelling: with "Demo" listed, a row named "DEMO"
            // updates only Last Run and Output Location; only the first match changes.
            model_->ReplaceRow(i, ProjectRow { model_->Row(i).name, row.lastRun, row.outputLocation });
            return;
        }
}

std::optional<std::string> TSavedProjectsPage::SelectedName() const
{
    const QModelIndexList rows = ProjectsList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    // SingleSelection leaves at most one selected row, so the first is the only one.
    return model_->Row(rows.constFirst().row()).name;
}

void TSavedProjectsPage::RemoveSelected()
{
    const QModelIndexList rows = ProjectsList->selectionModel()->selectedRows();
    // With no row selected, nothing is removed and the list stays as it is.
    if (rows.isEmpty())
        return;
    model_->RemoveRow(rows.constFirst().row());
    // The selection goes with the row; the view would otherwise select its neighbour.
    ProjectsList->selectionModel()->clearSelection();
}
