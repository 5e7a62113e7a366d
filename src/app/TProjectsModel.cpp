/*
 * Adapts the saved-project rows to a flat three-column Qt table, reading each cell straight from
 * the row vector. SetRows, AppendRow, ReplaceRow and RemoveRow change the vector inside the
 * matching Qt notifications, so attached views update.
 */
#include "app/TProjectsModel.h"

#include "ui/SettingsText.h"

using namespace leafwright;

int TProjectsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell is asking for its children, and a flat table has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TProjectsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TProjectsModel::data(const QModelIndex& index, int role) const
{
    // Tool tips return the same text as the cell, so a clipped output path can be read in full.
    if (!index.isValid() || index.row() >= int(rows_.size())
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const ProjectRow& row = rows_[std::size_t(index.row())];
    switch (index.column()) {
    case 0:
        return FromCore(row.name);
    case 1:
        return FromCore(row.lastRun);
    case 2:
        return FromCore(row.outputLocation);
    default:
        return {};
    }
}

QVariant TProjectsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QStringLiteral("Project Name");
    case 1:
        return QStringLiteral("Last Run");
    case 2:
        return QStringLiteral("Output Location");
    default:
        return {};
    }
}

void TProjectsModel::SetRows(std::vector<ProjectRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TProjectsModel::AppendRow(ProjectRow row)
{
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void TProjectsModel::ReplaceRow(int row, ProjectRow value)
{
    // row must already exist: it is indexed without a check, and dataChanged covers columns 0 to
    // 2.
    rows_[std::size_t(row)] = std::move(value);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TProjectsModel::RemoveRow(int row)
{
    // row must lie between 0 and rowCount() - 1.
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}
