#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "store/ProjectStore.h"

class QPushButton;
class QTreeView;
class TProjectsModel;

// The "Saved Projects" page: the list of the projects in Projects.ini and its four commands.
// The window carries the commands out; this page holds the rows and the selection.
class TSavedProjectsPage : public QWidget {
    Q_OBJECT
public:
    explicit TSavedProjectsPage(QWidget* parent = nullptr);

    void SetRows(std::vector<leafwright::ProjectRow> rows);
    // Appends a row for `name` unless a row's caption equals it with the letters a to z
    // taken as capitals.
    void AppendUnlessListed(const std::string& name, const std::string& outputLocation);
    // Shows the stored Last Run and Output Location of the listed row whose caption equals
    // row.name in the way AppendUnlessListed compares; no row changes when none matches.
    void RefreshRow(const leafwright::ProjectRow& row);
    // The selected row's caption; none when no row is selected.
    std::optional<std::string> SelectedName() const;
    void RemoveSelected();

    QPushButton* runButton() const { return btnRunProject; }

signals:
    void runRequested();
    void editRequested();
    void deleteRequested();
    void createRequested();

private:
    TProjectsModel* model_;
    QTreeView* ProjectsList;
    QPushButton* btnRunProject;
    QPushButton* btnEditProject;
    QPushButton* btnDeleteProject;
    QPushButton* btnCreateNewProject;
};
