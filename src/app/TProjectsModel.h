#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "store/ProjectStore.h"

// The rows of the saved-projects list: "Project Name", "Last Run", "Output Location".
// Held as the store gives them, so a hundred thousand rows cost one vector and no items.
class TProjectsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void SetRows(std::vector<leafwright::ProjectRow> rows);
    void AppendRow(leafwright::ProjectRow row);
    void RemoveRow(int row);
    void ReplaceRow(int row, leafwright::ProjectRow value);
    const leafwright::ProjectRow& Row(int row) const { return rows_[std::size_t(row)]; }

private:
    std::vector<leafwright::ProjectRow> rows_;
};
