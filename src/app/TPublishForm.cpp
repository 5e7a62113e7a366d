/*
 * Runs the Publish dialog: it reads a destination address and credentials, then tests the
 * connection or publishes the site folder on a detached worker thread so the window stays
 * responsive. Each worker shares a WorkerLink with the dialog, and its reports come back as queued
 * calls on the dialog's thread; only the link the dialog holds in worker_ at that moment may act
 * on it. Finishing, cancelling, closing or destroying the dialog lets the worker go, and nothing
 * it posts after that arrives. A typed password is written to the secret store only after a
 * success. Host-key and shared-destination failures can be answered with a retry.
 */
#include "app/TPublishForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <mutex>
#include <thread>

#include "publish/PublishError.h"
#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"

using namespace leafwright;

namespace {

// Upper bound on the log list's rows; FlushLog removes the oldest rows beyond it.
constexpr int kMaxLogLines = 5000;
// After Cancel, how long a publish has to stop before the dialog lets it go.
constexpr int kCancelWaitMs = 1000;

// Uses binary units with one decimal: 1023 gives "1023 bytes", 1536 gives "1.5 KB" and 3145728
// gives "3.0 MB".
QString Size(std::uint64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024 * 1024), 0, 'f', 1);
}

// Only FTP and FTPS take a password from the dialog or the secret store; every other scheme goes
// without one.
bool NeedsPassword(const PublishAddress& address)
{
    return address.scheme == PublishScheme::Ftp || address.scheme == PublishScheme::Ftps;
}

// Hands the publishing thread's reports on (to the dialog's thread), progress at most 20 times
// a second.
class DialogReporter : public PublishReporter {
public:
    DialogReporter(
        std::function<void(const PublishProgress&)> progress, std::function<void(const QString&)> log)
        : progress_(std::move(progress))
        , log_(std::move(log))
    {
    }
    void Planned(const PublishPlan& plan) override
    {
        log_(QStringLiteral("To send: %1 (%2); to remove: %3; unchanged, skipped: %4")
                 .arg(plan.send.size())
                 .arg(Size(plan.sendBytes))
                 .arg(plan.remove.size())
                 .arg(plan.unchanged));
    }
    void Progress(const PublishProgress& p) override
    {
        const auto now = std::chrono::steady_clock::now();
        // A report less than 50 ms after the last shown one is dropped, except the one where every
        // file is done, so the bar always ends full. Example: with reports at 0, 30 and 70 ms, the
        // 30 ms report is dropped and the 70 ms report is shown.
        if (p.filesDone != p.filesTotal && now - shown_ < std::chrono::milliseconds(50))
            return;
        shown_ = now;
        progress_(p);
    }
    void Sent(const std::string& path) override { log_(QStringLiteral("sent: ") + FromCore(path)); }
    void Removed(const std::string& path) override { log_(QStringLiteral("removed: ") + FromCore(path)); }
    void Notice(const std::string& text) override { log_(FromCore(text)); }

private:
    std::function<void(const PublishProgress&)> progress_;
    std::function<void(const QString&)> log_;
    std::chrono::steady_clock::time_point shown_ {};
};

} // namespace

// Holds everything a worker brings back, along with the address and connection it used. A retry
// after a host-key or shared-destination question can then start again from the same target.
struct TPublishForm::Outcome {
    bool ok = false;
    PublishResult result;
    std::string message;
    PublishFault fault = PublishFault::Local;
    std::string fingerprint;
    PublishAddress address;
    PublishConnection connection;
};

// What a worker thread shares with the dialog; the thread keeps it alive. Once the dialog lets
// the worker go (`dialog` cleared), nothing the thread posts reaches the dialog any more.
struct TPublishForm::WorkerLink : std::enable_shared_from_this<WorkerLink> {
    std::mutex mutex; // guards `dialog`
    TPublishForm* dialog = nullptr;
    std::atomic<bool> cancel { false };

    // Runs `call` on the dialog's thread if this is still the dialog's worker by then.
    void Post(std::function<void(TPublishForm&)> call)
    {
        const std::lock_guard lock(mutex);
        // The mutex keeps this check in step with LetWorkerGo's clearing, so once dialog is null
        // no new call is queued.
        if (!dialog)
            return;
        TPublishForm* form = dialog;
        QMetaObject::invokeMethod(
            form,
            [form, self = shared_from_this(), call = std::move(call)] {
                // A call queued before the dialog moved on is dropped here, because worker_ then
                // holds a different link or none; self keeps this link alive until the check runs.
                if (form->worker_ == self)
                    call(*form);
            },
            Qt::QueuedConnection);
    }
};

namespace {

// Runs `attempt` and gives what came of it; a failure's reason and kind are kept.
template <class Attempt>
void RecordOutcome(
    Attempt&& attempt, bool& ok, std::string& message, PublishFault& fault, std::string& fingerprint)
{
    // On success, ok turns true. On failure, ok stays false, fault keeps its default unless a
    // PublishError supplies one, and message takes the exception's what().
    try {
        attempt();
        ok = true;
    } catch (const PublishError& e) {
        message = e.what();
        fault = e.fault();
        fingerprint = e.fingerprint();
    } catch (const std::exception& e) {
        message = e.what();
    }
}

} // namespace

TPublishForm::TPublishForm(
    const QString& siteFolder, const QString& address, std::filesystem::path dataFolder, QWidget* parent)
    : QDialog(parent)
    , siteFolder_(siteFolder)
    , dataFolder_(std::move(dataFolder))
{
    setObjectName(QStringLiteral("PublishForm"));
    setWindowTitle(QStringLiteral("Publish"));
    resize(560, 420);

    // The parts are built in the Tab key's order: the focus chain follows the order of creation.
    QFormLayout* form = BuildAddressForm();
    BuildProgressArea();
    QHBoxLayout* buttons = BuildButtonRow();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(PublishProgress);
    layout->addWidget(lblPublishStatus);
    layout->addWidget(PublishLog, 1);
    layout->addLayout(buttons);

    // The address is shown before textChanged is connected, and UpdateFields then runs once for
    // the final text rather than once per change.
    ShowAddress(address);
    connect(editAddress, &QLineEdit::textChanged, this, &TPublishForm::UpdateFields);
    UpdateFields();
    ConnectButtons();
}

QFormLayout* TPublishForm::BuildAddressForm()
{
    editAddress = new QLineEdit(this);
    editAddress->setObjectName(QStringLiteral("editAddress"));
    editAddress->setPlaceholderText(QStringLiteral("sftp://host/folder, ftps://host/folder, or a folder"));
    editUser = new QLineEdit(this);
    editUser->setObjectName(QStringLiteral("editUser"));
    editPassword = new QLineEdit(this);
    editPassword->setObjectName(QStringLiteral("editPassword"));
    editPassword->setEchoMode(QLineEdit::Password);
    editPassword->setPlaceholderText(QStringLiteral("FTP and FTPS; empty: the one kept in the secret store"));
    lblPasswordNote = new QLabel(this);
    lblPasswordNote->setObjectName(QStringLiteral("lblPasswordNote"));
    lblPasswordNote->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Site folder:"), new QLabel(siteFolder_, this));
    form->addRow(QStringLiteral("Publish to:"), editAddress);
    form->addRow(QStringLiteral("User:"), editUser);
    form->addRow(QStringLiteral("Password:"), editPassword);
    form->addRow(QString(), lblPasswordNote);
    return form;
}

// The progress bar, the status line and the log, with the timer that flushes lines into it.
void TPublishForm::BuildProgressArea()
{
    PublishProgress = new QProgressBar(this);
    PublishProgress->setObjectName(QStringLiteral("PublishProgress"));
    // A range of 0 to 1 with value 0 shows an empty bar, whereas a range of 0 to 0 would make Qt
    // show a busy indicator.
    PublishProgress->setRange(0, 1);
    PublishProgress->setValue(0);
    lblPublishStatus = new QLabel(this);
    lblPublishStatus->setObjectName(QStringLiteral("lblPublishStatus"));
    PublishLog = new QListWidget(this);
    PublishLog->setObjectName(QStringLiteral("PublishLog"));
    PublishLog->setUniformItemSizes(true);
    // Single-shot: Log starts it only when it is idle, so the lines gathered within 100 ms reach
    // the list in one FlushLog.
    logTimer_.setSingleShot(true);
    logTimer_.setInterval(100);
    connect(&logTimer_, &QTimer::timeout, this, &TPublishForm::FlushLog);
}

QHBoxLayout* TPublishForm::BuildButtonRow()
{
    auto makeButton = [this](const char* name, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        // Without auto-default, pressing Enter in a line edit does not press one of these buttons.
        button->setAutoDefault(false);
        return button;
    };
    btnTestConnection = makeButton("btnTestConnection", QStringLiteral("Test connection"));
    btnPublish = makeButton("btnPublish", QStringLiteral("Publish"));
    btnCancelPublish = makeButton("btnCancelPublish", QStringLiteral("Cancel"));
    btnClose = makeButton("btnClose", QStringLiteral("Close"));
    btnCancelPublish->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTestConnection);
    buttons->addStretch();
    buttons->addWidget(btnPublish);
    buttons->addWidget(btnCancelPublish);
    buttons->addWidget(btnClose);
    return buttons;
}

// The address shows without its user, who has a field of its own.
void TPublishForm::ShowAddress(const QString& address)
{
    // An address that does not parse is shown as given and leaves the user field as it was; an
    // empty address leaves both fields empty.
    try {
        if (!address.isEmpty()) {
            PublishAddress parsed = ParsePublishAddress(ToCore(address));
            editUser->setText(FromCore(parsed.user));
            parsed.user.clear();
            editAddress->setText(FromCore(parsed.ToString()));
        }
    } catch (const LeafwrightError&) {
        editAddress->setText(address);
    }
}

void TPublishForm::ConnectButtons()
{
    connect(
        btnTestConnection, &QPushButton::clicked, this, Guarded(this, [this] { btnTestConnectionClick(); }));
    connect(btnPublish, &QPushButton::clicked, this, Guarded(this, [this] { btnPublishClick(); }));
    // Unlike the other buttons, Cancel is not wrapped in Guarded. Close goes through reject, which
    // lets any worker go.
    connect(btnCancelPublish, &QPushButton::clicked, this, [this] { CancelWorker(); });
    connect(btnClose, &QPushButton::clicked, this, &TPublishForm::reject);
}

TPublishForm::~TPublishForm()
{
    // Destroying the dialog cuts the link just as closing does; the detached thread keeps its own
    // share of the link.
    LetWorkerGo();
}

void TPublishForm::reject()
{
    // Closing while a publish runs stops it at once; what was sent stays recorded.
    LetWorkerGo();
    QDialog::reject();
}

void TPublishForm::StartWorker(const std::function<void(WorkerLink&)>& work)
{
    // Any earlier worker is let go first, so the dialog has one worker at a time and stale results
    // are dropped.
    LetWorkerGo();
    // The thread holds its own shared pointer, so the link outlives the dialog's reset of worker_.
    auto link = std::make_shared<WorkerLink>();
    link->dialog = this;
    worker_ = link;
    // Let go rather than joined: closing the dialog never waits for the network.
    std::thread([link, work] { work(*link); }).detach();
}

void TPublishForm::LetWorkerGo()
{
    if (!worker_)
        return;
    // The cancel flag is set first so a publish that watches it can stop. The dialog pointer is
    // then cleared under the mutex so Post queues nothing more, and testing_ goes false because no
    // test is running any longer.
    worker_->cancel = true;
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->dialog = nullptr;
    }
    worker_.reset();
    testing_ = false;
}

void TPublishForm::CancelWorker()
{
    if (!worker_)
        return;
    // A test has no state to keep, so it is dropped at once; a publish is asked to stop and given
    // kCancelWaitMs to finish on its own.
    if (testing_) {
        LetWorkerGo();
        SetBusy(false);
        lblPublishStatus->setText(QStringLiteral("Connection test cancelled."));
        Log(lblPublishStatus->text());
        return;
    }
    worker_->cancel = true;
    Log(QStringLiteral("Cancelling..."));
    // A transfer stops within a second; a wait the transport cannot break is left behind.
    QTimer::singleShot(kCancelWaitMs, this, [this, link = worker_] {
        // If the publish ended within the wait, PublishFinished has already reset worker_ (or a
        // new worker has replaced it), so this timer does nothing.
        if (worker_ != link)
            return;
        LetWorkerGo();
        ShowCancelled();
    });
}

void TPublishForm::ShowCancelled()
{
    SetBusy(false);
    lblPublishStatus->setText(QStringLiteral("Cancelled; the next publish goes on from here."));
    Log(lblPublishStatus->text());
    FlushLog();
}

// Rebuilds the address from both fields: the user field replaces the parsed user only for a remote
// address and only when it is not empty. Unparsable text comes back unchanged, so ReadAddress can
// show its parse error.
QString TPublishForm::address() const
{
    const QString text = editAddress->text().trimmed();
    if (text.isEmpty())
        return {};
    try {
        PublishAddress parsed = ParsePublishAddress(ToCore(text));
        if (parsed.IsRemote() && !editUser->text().isEmpty())
            parsed.user = ToCore(editUser->text());
        return FromCore(parsed.ToString());
    } catch (const LeafwrightError&) {
        return text;
    }
}

QString TPublishForm::SecretKey(const PublishAddress& address)
{
    // The key drops the path and fixes the port to EffectivePort(). One server's password is
    // therefore shared by every folder on it, and an address without a port maps to the same key
    // as one that writes that port out.
    PublishAddress key = address;
    key.path.clear();
    key.port = key.EffectivePort();
    return FromCore(key.ToString());
}

bool TPublishForm::ReadAddress(PublishAddress& address)
{
    try {
        address = ParsePublishAddress(ToCore(this->address()));
        return true;
    } catch (const LeafwrightError& e) {
        UiServices::instance().ShowMessage(
            this, QStringLiteral("Warning"), FromCore(e.what()), UiServices::Icon::Warning);
        return false;
    }
}

bool TPublishForm::MakeConnection(const PublishAddress& address, PublishConnection& connection)
{
    // Starts from an empty connection and forgets any earlier typed password, so a password read
    // from the store is never written back.
    connection = PublishConnection {};
    typedPassword_.clear();
    if (!NeedsPassword(address))
        return true;
    // A typed password wins and is remembered so it can be saved after a success; an empty field
    // falls back to the secret store under SecretKey.
    QString password = editPassword->text();
    if (password.isEmpty())
        password = UiServices::instance().ReadSecret(SecretKey(address));
    else
        typedPassword_ = password;
    if (password.isEmpty()) {
        UiServices::instance().ShowMessage(this, QStringLiteral("Warning"),
            QStringLiteral(
                "Type the password of user \"%1\" on %2: none is kept for it in the desktop's secret store.")
                .arg(FromCore(address.user), FromCore(address.host)),
            UiServices::Icon::Warning);
        return false;
    }
    connection.password = ToCore(password);
    return true;
}

bool TPublishForm::AskToAcceptHost(const PublishError& error, PublishConnection& connection)
{
    // Only an unknown host key can be accepted. The fingerprint from the error is what the retry
    // accepts, and No is the default answer.
    if (error.fault() != PublishFault::UnknownHostKey)
        return false;
    if (!UiServices::instance().AskYesNo(this, QStringLiteral("Unknown host"),
            FromCore(error.what())
                + QStringLiteral("\n\nAdd the host with this key to known_hosts and go on?"),
            UiServices::Icon::Question, UiServices::Answer::No))
        return false;
    connection.acceptHostKey = error.fingerprint();
    return true;
}

void TPublishForm::StartWithTarget(
    void (TPublishForm::*start)(const PublishAddress& address, const PublishConnection& connection))
{
    PublishAddress address;
    PublishConnection connection;
    // A bad address or a missing password shows its own warning and starts nothing.
    if (!ReadAddress(address) || !MakeConnection(address, connection))
        return;
    (this->*start)(address, connection);
}

void TPublishForm::btnTestConnectionClick()
{
    StartWithTarget(&TPublishForm::StartTest);
}

void TPublishForm::StartTest(const PublishAddress& address, const PublishConnection& connection)
{
    SetBusy(true);
    lblPublishStatus->setText(QStringLiteral("Connecting to %1...").arg(FromCore(address.ToString())));
    StartWorker([address, connection](WorkerLink& link) {
        Outcome outcome;
        outcome.address = address;
        outcome.connection = connection;
        RecordOutcome([&] { TestPublishConnection(address, connection); }, outcome.ok, outcome.message,
            outcome.fault, outcome.fingerprint);
        link.Post([outcome](TPublishForm& form) { form.TestFinished(outcome); });
    });
    // Set after StartWorker, because StartWorker's call to LetWorkerGo clears it.
    testing_ = true;
}

void TPublishForm::TestFinished(const Outcome& outcome)
{
    // The link is released first, so a retry below starts a fresh worker without cancelling this
    // finished one.
    worker_.reset();
    testing_ = false;
    SetBusy(false);
    if (outcome.ok) {
        // The typed password is saved only now, once the connection has proven it.
        if (!typedPassword_.isEmpty())
            UiServices::instance().WriteSecret(SecretKey(outcome.address), typedPassword_);
        const QString connected
            = QStringLiteral("Connected to %1.").arg(FromCore(outcome.address.ToString()));
        lblPublishStatus->setText(connected);
        Log(connected);
        UiServices::instance().ShowMessage(
            this, QStringLiteral("Information"), connected, UiServices::Icon::Information);
        return;
    }
    PublishConnection connection = outcome.connection;
    // When the host key is accepted, the test reruns with the same address and with the key set in
    // the connection.
    if (AskToAcceptHost(PublishError(outcome.fault, outcome.message, outcome.fingerprint), connection)) {
        StartTest(outcome.address, connection);
        return;
    }
    lblPublishStatus->setText(QStringLiteral("Failed."));
    Log(QStringLiteral("failed: ") + FromCore(outcome.message));
    UiServices::instance().ShowMessage(
        this, QStringLiteral("Warning"), FromCore(outcome.message), UiServices::Icon::Warning);
}

void TPublishForm::btnPublishClick()
{
    StartWithTarget(&TPublishForm::StartPublish);
}

void TPublishForm::StartPublish(const PublishAddress& address, const PublishConnection& connection)
{
    SetBusy(true);
    PublishProgress->setRange(0, 1);
    PublishProgress->setValue(0);
    lblPublishStatus->setText(QStringLiteral("Comparing the site with what was published..."));
    Log(QStringLiteral("Publishing to %1").arg(FromCore(address.ToString())));
    // Everything the thread needs is copied here, so the worker reads no dialog member and reaches
    // the dialog only through Post.
    const std::filesystem::path site = ToCore(siteFolder_);
    const std::filesystem::path manifests = PublishManifestFolder(dataFolder_);
    const std::string project = ToCore(projectName_);
    const bool share = shareDestination_;
    const auto leaveOut = ProgramFilesOf(dataFolder_);
    StartWorker([site, manifests, address, connection, project, share, leaveOut](WorkerLink& link) {
        DialogReporter reporter(
            [&link](const leafwright::PublishProgress& p) {
                link.Post([p](TPublishForm& form) { form.ShowProgress(p); });
            },
            [&link](const QString& line) { link.Post([line](TPublishForm& form) { form.Log(line); }); });
        Outcome outcome;
        outcome.address = address;
        outcome.connection = connection;
        PublishOptions options;
        options.manifestFolder = manifests;
        options.leaveOut = leaveOut;
        options.project = project;
        options.shareDestination = share;
        // The publish watches the link's flag, which Cancel, closing and destruction all set.
        options.cancel = &link.cancel;
        RecordOutcome([&] { outcome.result = PublishSite(site, address, connection, options, reporter); },
            outcome.ok, outcome.message, outcome.fault, outcome.fingerprint);
        link.Post([outcome](TPublishForm& form) { form.PublishFinished(outcome); });
    });
}

void TPublishForm::ShowProgress(const leafwright::PublishProgress& p)
{
    // A filesTotal of 0 still gives a range of 0 to 1, so the bar does not turn into a busy
    // indicator. Example: 3 of 10 files sets the range to 0..10 and the value to 3.
    PublishProgress->setRange(0, static_cast<int>(std::max<std::size_t>(p.filesTotal, 1)));
    PublishProgress->setValue(static_cast<int>(p.filesDone));
    lblPublishStatus->setText(QStringLiteral("%1 of %2 files, %3 of %4")
                                  .arg(p.filesDone)
                                  .arg(p.filesTotal)
                                  .arg(Size(p.bytesDone), Size(p.bytesTotal)));
}

void TPublishForm::PublishFinished(const Outcome& outcome)
{
    worker_.reset();
    SetBusy(false);
    FlushLog();
    if (outcome.ok) {
        const PublishResult& r = outcome.result;
        // Here the password is stored only for FTP or FTPS, and only when something was sent or
        // removed.
        if (!typedPassword_.isEmpty() && NeedsPassword(outcome.address) && r.sent + r.removed > 0)
            UiServices::instance().WriteSecret(SecretKey(outcome.address), typedPassword_);
        const QString done = r.sent + r.removed == 0
            ? QStringLiteral("Nothing changed since the last publish.")
            : QStringLiteral("Published: %1 sent (%2), %3 removed, %4 unchanged.")
                  .arg(r.sent)
                  .arg(Size(r.bytesSent))
                  .arg(r.removed)
                  .arg(r.plan.unchanged);
        lblPublishStatus->setText(done);
        Log(done);
        FlushLog();
        return;
    }
    if (outcome.fault == PublishFault::Cancelled) {
        ShowCancelled();
        return;
    }
    Log(QStringLiteral("failed: ") + FromCore(outcome.message));
    FlushLog();
    lblPublishStatus->setText(QStringLiteral("Failed."));
    PublishConnection connection = outcome.connection;
    // The message is reworded for the dialog. A yes sets shareDestination_ for this and every
    // later publish from the dialog, then retries.
    if (outcome.fault == PublishFault::SharedDestination
        && UiServices::instance().AskYesNo(this, QStringLiteral("Shared destination"),
            FromCore(outcome.message)
                    .replace(QStringLiteral("publish with --share-destination"), QStringLiteral("say yes"))
                + QStringLiteral("\n\nPublish this project there too?"),
            UiServices::Icon::Question, UiServices::Answer::No)) {
        shareDestination_ = true;
        StartPublish(outcome.address, connection);
        return;
    }
    if (outcome.fault == PublishFault::UnknownHostKey
        && AskToAcceptHost(PublishError(outcome.fault, outcome.message, outcome.fingerprint), connection)) {
        StartPublish(outcome.address, connection);
        return;
    }
    UiServices::instance().ShowMessage(
        this, QStringLiteral("Warning"), FromCore(outcome.message), UiServices::Icon::Warning);
}

void TPublishForm::UpdateFields()
{
    PublishAddress parsed;
    try {
        parsed = ParsePublishAddress(ToCore(editAddress->text()));
    } catch (const LeafwrightError&) {
        // Unparsable text only clears the note; the fields keep their enabled state.
        lblPasswordNote->clear();
        return;
    }
    editUser->setEnabled(parsed.IsRemote());
    editPassword->setEnabled(NeedsPassword(parsed));
    lblPasswordNote->setText(FromCore(PlainFtpWarning(parsed)));
}

void TPublishForm::SetBusy(bool busy)
{
    editAddress->setEnabled(!busy);
    editUser->setEnabled(!busy);
    editPassword->setEnabled(!busy);
    btnTestConnection->setEnabled(!busy);
    btnPublish->setEnabled(!busy);
    btnCancelPublish->setEnabled(busy);
    // Leaving the busy state hands the user and password fields back to UpdateFields, so they
    // follow the address scheme rather than all turning on.
    if (!busy)
        UpdateFields();
}

void TPublishForm::Log(const QString& line)
{
    // Lines come a file at a time; the list takes them ten times a second, so a publish of
    // thousands of files never has the window lay out the list for each one.
    pendingLines_.append(line);
    if (!logTimer_.isActive())
        logTimer_.start();
}

void TPublishForm::FlushLog()
{
    // Stopping the timer lets a direct call, such as the one after a publish ends, take the place
    // of the pending timeout.
    logTimer_.stop();
    if (pendingLines_.isEmpty())
        return;
    // All pending lines are added in one call. Example: 4995 rows plus 10 new ones lose the 5
    // oldest, each taken out and deleted because takeItem hands ownership back.
    PublishLog->addItems(pendingLines_);
    pendingLines_.clear();
    // A long publish keeps the newest lines, without an unbounded list.
    while (PublishLog->count() > kMaxLogLines)
        delete PublishLog->takeItem(0);
    PublishLog->scrollToBottom();
}
