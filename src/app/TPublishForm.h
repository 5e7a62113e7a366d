#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "publish/PublishError.h"
#include "publish/Publisher.h"

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// The Publish dialog: where the built site goes (an sftp://, ftps://, ftp:// address or a
// folder) and as which user, "Test connection", "Publish" with its progress (files and bytes)
// and Cancel, and a list of what was sent, removed, left alone and what failed.
//
// Publishing and "Test connection" run on threads of their own; the dialog stays responsive and
// shows its progress. Cancel and closing never wait for the network: the thread is told to stop
// (a transfer ends within a second) and let go; what it reports afterwards is dropped.
// FTP and FTPS passwords are typed here or come from the desktop's secret store, and a typed
// one that worked is kept there; never anywhere else. An SSH host not yet known is shown with
// its key's fingerprint and added to known_hosts only when the user says yes.
class TPublishForm : public QDialog {
    Q_OBJECT
public:
    TPublishForm(const QString& siteFolder, const QString& address, std::filesystem::path dataFolder,
        QWidget* parent = nullptr);
    // Tells a publish or test still running to stop, without waiting for it.
    ~TPublishForm() override;

    // The project whose site this is: its record of each destination is its own, and a
    // destination another project publishes to is used only once the user agrees.
    void setProjectName(const QString& name) { projectName_ = name; }

    // The destination as the user left it, the user folded into the address; empty when none.
    QString address() const;
    // Whether a publish or a connection test is under way.
    bool isPublishing() const { return worker_ != nullptr; }

    // The key a destination's password is kept under in the secret store.
    static QString SecretKey(const leafwright::PublishAddress& address);

    void reject() override;

private:
    struct Outcome;
    struct WorkerLink;

    // The dialog's parts, built in the Tab key's order.
    QFormLayout* BuildAddressForm();
    void BuildProgressArea();
    QHBoxLayout* BuildButtonRow();
    void ShowAddress(const QString& address); // the user in a field of its own
    void ConnectButtons();

    bool ReadAddress(leafwright::PublishAddress& address); // a warning box for a bad one
    bool MakeConnection(const leafwright::PublishAddress& address, leafwright::PublishConnection& connection);
    // Reads the address and makes the connection, then hands them to `start`; does nothing more
    // when either is refused (the user has been told why).
    void StartWithTarget(void (TPublishForm::*start)(
        const leafwright::PublishAddress& address, const leafwright::PublishConnection& connection));
    void btnTestConnectionClick();
    void StartTest(
        const leafwright::PublishAddress& address, const leafwright::PublishConnection& connection);
    void TestFinished(const Outcome& outcome);
    // Runs `work` on a thread of its own, linked to the dialog until it ends or is let go.
    void StartWorker(const std::function<void(WorkerLink&)>& work);
    // Stops the worker under way, if any, and lets it go: nothing it reports reaches the dialog.
    void LetWorkerGo();
    // Cancel: a test is let go at once; a publish is asked to stop and let go after a second.
    void CancelWorker();
    void ShowCancelled();
    void ShowProgress(const leafwright::PublishProgress& p);
    void btnPublishClick();
    void StartPublish(
        const leafwright::PublishAddress& address, const leafwright::PublishConnection& connection);
    void PublishFinished(const Outcome& outcome);
    // Whether the user accepts an unknown host's key: then `connection` carries it.
    bool AskToAcceptHost(const leafwright::PublishError& error, leafwright::PublishConnection& connection);
    void UpdateFields(); // user and password only where the address takes them
    void SetBusy(bool busy);
    void Log(const QString& line);
    void FlushLog();

    QString siteFolder_;
    std::filesystem::path dataFolder_;
    QLineEdit* editAddress;
    QLineEdit* editUser;
    QLineEdit* editPassword;
    QLabel* lblPasswordNote;
    QPushButton* btnTestConnection;
    QPushButton* btnPublish;
    QPushButton* btnCancelPublish;
    QPushButton* btnClose;
    QProgressBar* PublishProgress;
    QLabel* lblPublishStatus;
    QListWidget* PublishLog;
    QStringList pendingLines_; // for the list, at its next flush
    QTimer logTimer_;

    std::shared_ptr<WorkerLink> worker_; // the publish or test under way
    bool testing_ = false; // the worker is a connection test
    QString typedPassword_; // kept in the secret store once a publish with it worked
    QString projectName_;
    bool shareDestination_ = false; // the user agreed to publish where another project does
};
