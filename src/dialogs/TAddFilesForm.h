#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

// "Choose Multiple Files": shows a ContentFile value as a list. Created for each opening.
class TAddFilesForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddFilesForm(QWidget* parent = nullptr);
    ~TAddFilesForm() override;

    // Fills the list from a ContentFile value (paths joined by "|").
    void LoadFileList(const QString& value);
    // The list's entries joined by "|", in order; empty for an empty list.
    QString JoinedFiles() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnAddFileClick();
    void btnRemoveFileClick();
    void btnSelectFileClick();

    QListWidget* FilesList;
    QLineEdit* editFile;
};
