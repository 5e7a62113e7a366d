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

#include "publish/PublishError.h"
#include "ui/ErrorBoundary.h"
#include "ui/SettingsText.h"
#include "ui/UiServices.h"

using namespace leafwright;

namespace {

constexpr int kMaxLogLines = 5000;

QString Size(std::uint64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024 * 1024), 0, 'f', 1);
}

bool NeedsPassword(const PublishAddress& address)
{
    return address.scheme == PublishScheme::Ftp || address.scheme == PublishScheme::Ftps;
}

// Hands the publishing thread's reports to the dialog's thread, progress at most 20 times a
// second. Posted calls to a dialog that is gone are dropped by Qt.
class DialogReporter : public PublishReporter {
public:
    explicit DialogReporter(QObject* dialog, std::function<void(const PublishProgress&)> progress,
        std::function<void(const QString&)> log)
        : dialog_(dialog)
        , progress_(std::move(progress))
        , log_(std::move(log))
    {
    }
    void Planned(const PublishPlan& plan) override
    {
        Post(QStringLiteral("To send: %1 (%2); to remove: %3; unchanged, skipped: %4")
                 .arg(plan.send.size())
                 .arg(Size(plan.sendBytes))
                 .arg(plan.remove.size())
                 .arg(plan.unchanged));
    }
    void Progress(const PublishProgress& p) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (p.filesDone != p.filesTotal && now - shown_ < std::chrono::milliseconds(50))
            return;
        shown_ = now;
        QMetaObject::invokeMethod(
            dialog_, [f = progress_, p] { f(p); }, Qt::QueuedConnection);
    }
    void Sent(const std::string& path) override { Post(QStringLiteral("sent: ") + FromCore(path)); }
    void Removed(const std::string& path) override { Post(QStringLiteral("removed: ") + FromCore(path)); }
    void Notice(const std::string& text) override { Post(FromCore(text)); }

private:
    void Post(const QString& line)
    {
        QMetaObject::invokeMethod(
            dialog_, [f = log_, line] { f(line); }, Qt::QueuedConnection);
    }
    QObject* dialog_;
    std::function<void(const PublishProgress&)> progress_;
    std::function<void(const QString&)> log_;
    std::chrono::steady_clock::time_point shown_ {};
};

} // namespace

struct TPublishForm::Outcome {
    bool ok = false;
    PublishResult result;
    std::string message;
    PublishFault fault = PublishFault::Local;
    std::string fingerprint;
    PublishAddress address;
    PublishConnection connection;
};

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
    PublishProgress->setRange(0, 1);
    PublishProgress->setValue(0);
    lblPublishStatus = new QLabel(this);
    lblPublishStatus->setObjectName(QStringLiteral("lblPublishStatus"));
    PublishLog = new QListWidget(this);
    PublishLog->setObjectName(QStringLiteral("PublishLog"));
    PublishLog->setUniformItemSizes(true);
    logTimer_.setSingleShot(true);
    logTimer_.setInterval(100);
    connect(&logTimer_, &QTimer::timeout, this, &TPublishForm::FlushLog);
}

QHBoxLayout* TPublishForm::BuildButtonRow()
{
    auto makeButton = [this](const char* name, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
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
    connect(btnCancelPublish, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        Log(QStringLiteral("Cancelling after the files under way..."));
    });
    connect(btnClose, &QPushButton::clicked, this, &TPublishForm::reject);
}

TPublishForm::~TPublishForm()
{
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

void TPublishForm::reject()
{
    // Closing while a publish runs stops it between files; what was sent stays recorded.
    if (worker_.joinable()) {
        cancel_ = true;
        worker_.join();
    }
    QDialog::reject();
}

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
    connection = PublishConnection {};
    typedPassword_.clear();
    if (!NeedsPassword(address))
        return true;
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
    if (error.fault() != PublishFault::UnknownHostKey)
        return false;
    if (!UiServices::instance().AskYesNo(this, QStringLiteral("Unknown host"),
            FromCore(error.what())
                + QStringLiteral("\n\nAdd the host with this key to known_hosts and go on?"),
            UiServices::Icon::Question))
        return false;
    connection.acceptHostKey = error.fingerprint();
    return true;
}

void TPublishForm::btnTestConnectionClick()
{
    PublishAddress address;
    PublishConnection connection;
    if (!ReadAddress(address) || !MakeConnection(address, connection))
        return;
    // Logging in takes a moment at most (the timeout bounds it); the dialog waits for it.
    for (;;) {
        try {
            TestPublishConnection(address, connection);
            if (!typedPassword_.isEmpty())
                UiServices::instance().WriteSecret(SecretKey(address), typedPassword_);
            Log(QStringLiteral("Connected to %1.").arg(FromCore(address.ToString())));
            UiServices::instance().ShowMessage(this, QStringLiteral("Information"),
                QStringLiteral("Connected to %1.").arg(FromCore(address.ToString())),
                UiServices::Icon::Information);
            return;
        } catch (const PublishError& e) {
            if (AskToAcceptHost(e, connection))
                continue;
            Log(QStringLiteral("failed: ") + FromCore(e.what()));
            UiServices::instance().ShowMessage(
                this, QStringLiteral("Warning"), FromCore(e.what()), UiServices::Icon::Warning);
            return;
        }
    }
}

void TPublishForm::btnPublishClick()
{
    PublishAddress address;
    PublishConnection connection;
    if (!ReadAddress(address) || !MakeConnection(address, connection))
        return;
    StartPublish(address, connection);
}

void TPublishForm::StartPublish(const PublishAddress& address, const PublishConnection& connection)
{
    if (worker_.joinable())
        worker_.join();
    cancel_ = false;
    SetBusy(true);
    PublishProgress->setRange(0, 1);
    PublishProgress->setValue(0);
    lblPublishStatus->setText(QStringLiteral("Comparing the site with what was published..."));
    Log(QStringLiteral("Publishing to %1").arg(FromCore(address.ToString())));
    const std::filesystem::path site = ToCore(siteFolder_);
    const std::filesystem::path manifests = PublishManifestFolder(dataFolder_);
    worker_ = std::thread([this, site, manifests, address, connection] {
        DialogReporter reporter(
            this,
            [this](const leafwright::PublishProgress& p) {
                PublishProgress->setRange(0, static_cast<int>(std::max<std::size_t>(p.filesTotal, 1)));
                PublishProgress->setValue(static_cast<int>(p.filesDone));
                lblPublishStatus->setText(QStringLiteral("%1 of %2 files, %3 of %4")
                                              .arg(p.filesDone)
                                              .arg(p.filesTotal)
                                              .arg(Size(p.bytesDone), Size(p.bytesTotal)));
            },
            [this](const QString& line) { Log(line); });
        Outcome outcome;
        outcome.address = address;
        outcome.connection = connection;
        try {
            PublishOptions options;
            options.manifestFolder = manifests;
            options.cancel = &cancel_;
            outcome.result = PublishSite(site, address, connection, options, reporter);
            outcome.ok = true;
        } catch (const PublishError& e) {
            outcome.message = e.what();
            outcome.fault = e.fault();
            outcome.fingerprint = e.fingerprint();
        } catch (const std::exception& e) {
            outcome.message = e.what();
        }
        QMetaObject::invokeMethod(
            this, [this, outcome] { PublishFinished(outcome); }, Qt::QueuedConnection);
    });
}

void TPublishForm::PublishFinished(const Outcome& outcome)
{
    if (worker_.joinable())
        worker_.join();
    SetBusy(false);
    FlushLog();
    if (outcome.ok) {
        const PublishResult& r = outcome.result;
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
        lblPublishStatus->setText(QStringLiteral("Cancelled; the next publish goes on from here."));
        Log(lblPublishStatus->text());
        FlushLog();
        return;
    }
    Log(QStringLiteral("failed: ") + FromCore(outcome.message));
    FlushLog();
    lblPublishStatus->setText(QStringLiteral("Failed."));
    PublishConnection connection = outcome.connection;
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
    logTimer_.stop();
    if (pendingLines_.isEmpty())
        return;
    PublishLog->addItems(pendingLines_);
    pendingLines_.clear();
    // A long publish keeps the newest lines, without an unbounded list.
    while (PublishLog->count() > kMaxLogLines)
        delete PublishLog->takeItem(0);
    PublishLog->scrollToBottom();
}
