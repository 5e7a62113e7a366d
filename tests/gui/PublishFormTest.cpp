/*
 * Qt Test GUI tests for the publish form and the build-pages step. Before each test, init installs
 * a fresh FakeUiServices and a new temporary folder, and cleanup removes both again. Each test
 * writes a small site into that folder and drives the form by clicking controls found by object
 * name. It waits in the event loop for the publish to settle. It then checks the status label, the
 * log list, the progress bar, the messages, questions and secrets the fake services recorded, and
 * the tree that arrived at the destination.
 */
#include "FakeUiServices.h"
#include "GuiTestSupport.h"
#include "PublishServers.h"
#include "app/TBuildPagesStep.h"
#include "app/TPublishForm.h"
#include "publish/PublishAddress.h"

#include <fstream>
#include <optional>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace leafwright;

namespace fs = std::filesystem;

namespace {

// The leak check at the end of the FTP test searches every written file, log line and message for
// this exact text, so it must not turn up in them by chance.
const QString kPassword = QStringLiteral("gui-Sekrit-Passw0rd");

void Write(const fs::path& file, const std::string& bytes)
{
    // Parent folders are made first so nested names such as Images/… can be written; the temporary
    // stream is flushed and closed at the end of the statement.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

void MakeSite(const fs::path& site, int pages)
{
    // Writes pages + 2 files: page0…page(n-1).html, index.html and a 5000-byte picture with a
    // non-ASCII name in a subfolder. For example, MakeSite(site, 20) gives the 22 files behind the
    // "22 sent" checked below.
    for (int i = 0; i < pages; ++i)
        Write(site / ("page" + std::to_string(i) + ".html"), "page " + std::to_string(i));
    Write(site / "index.html", "index");
    Write(site / "Images" / "logo é.png", std::string(5000, 'L'));
}

// A port on 127.0.0.1 that takes connections (into its backlog) and never says a word.
class SilentServer {
public:
    SilentServer()
        : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // The zeroed address leaves port 0, so the kernel picks a free port, and getsockname reads
        // it back into the same struct.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // listen lets clients complete their connect into the backlog without any accept(), so a
        // client waits for a greeting that never comes; qFatal ends the whole run if setup fails.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            qFatal("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    // Copying is deleted so the one socket is closed once, by one destructor.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

QStringList LogLines(TPublishForm& form)
{
    QStringList lines;
    // Returns the text of every row in display order.
    auto* log = form.findChild<QListWidget*>("PublishLog");
    for (int i = 0; i < log->count(); ++i)
        lines.append(log->item(i)->text());
    return lines;
}

QString Status(TPublishForm& form)
{
    return form.findChild<QLabel*>("lblPublishStatus")->text();
}

void SetText(TPublishForm& form, const char* edit, const QString& text)
{
    form.findChild<QLineEdit*>(QString::fromLatin1(edit))->setText(text);
}

// Clicks Publish and waits, in the event loop, for the publish to end.
void PublishAndWait(TPublishForm& form)
{
    Click(form, "btnPublish");
    // The first wait needs both conditions, because the form can report not publishing while the
    // status still shows the comparison step. The second wait, for a disabled Cancel, lets the
    // next click meet a settled form. Each wait gives up after 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(
        !form.isPublishing() && !Status(form).startsWith(QStringLiteral("Comparing")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!form.findChild<QWidget*>("btnCancelPublish")->isEnabled(), 30000);
}

} // namespace

class PublishFormTest : public QObject {
    Q_OBJECT

private:
    // The fake records messages, questions, started programs and stored secrets, and replays the
    // answers a test puts in answers.
    FakeUiServices ui;
    // Optional so that init can install a fresh one for each test and cleanup can remove it before
    // the folder goes.
    std::optional<ScopedUiServices> installed;
    std::optional<QTemporaryDir> dir;
    fs::path Dir() const { return dir->path().toStdString(); }

private slots:
    void init()
    {
        // Reassigned before installing so each test starts with empty records and no queued
        // answers.
        ui = FakeUiServices();
        installed.emplace(ui);
        dir.emplace();
    }
    void cleanup()
    {
        installed.reset();
        dir.reset();
    }

    void ftpButtonStartsFtpExeOrAsksForTheDialog();
    void publishesToAFolderWithProgressAndAList();
    void cancelStopsBetweenFiles();
    void testConnectionChangesNothingAndNeverHoldsTheWindow();
    void ftpPasswordComesFromTheSecretStoreAndGoesOnlyThere();
    void unknownSshHostIsAddedOnlyWhenTheUserSaysYes();
    void aDestinationOfAnotherProjectIsSharedOnlyWhenTheUserSaysYes();
};

void PublishFormTest::ftpButtonStartsFtpExeOrAsksForTheDialog()
{
    // Without FTP.exe in the folder, the button asks for the publish dialog through the signal and
    // starts nothing. Once the file exists, it starts that program instead and emits no new
    // signal.
    TBuildPagesStep step(leafwright::SingleFolder(Dir()));
    QSignalSpy asked(&step, &TBuildPagesStep::publishRequested);
    Click(step, "btnFTP");
    QCOMPARE(asked.count(), 1);
    QCOMPARE(ui.started, QStringList());

    // Only the file's presence matters; its content is never read here.
    Write(Dir() / "FTP.exe", "tool");
    Click(step, "btnFTP");
    QCOMPARE(asked.count(), 1);
    QCOMPARE(ui.started, QStringList { QString::fromStdString((Dir() / "FTP.exe").string()) });

    // The destination travels with the step's settings.
    ProjectSettings settings;
    settings.PublishTo = "sftp://ann@example.org/www";
    step.PutSettings(settings);
    ProjectSettings taken;
    step.TakeSettings(taken);
    QCOMPARE(taken.PublishTo, settings.PublishTo);
    // Reset clears the destination, so the next TakeSettings hands back an empty string.
    step.Reset();
    step.TakeSettings(taken);
    QCOMPARE(taken.PublishTo, std::string());
}

void PublishFormTest::publishesToAFolderWithProgressAndAList()
{
    const fs::path site = Dir() / "site";
    MakeSite(site, 20);
    const QString target = QString::fromStdString((Dir() / "www").string());
    TPublishForm form(QString::fromStdString(site.string()), QString(), Dir() / "app");
    form.show();
    SetText(form, "editAddress", target);
    // A plain folder address needs no password, so its edit stays disabled.
    QVERIFY(!form.findChild<QLineEdit*>("editPassword")->isEnabled());
    PublishAndWait(form);

    QVERIFY2(Status(form).startsWith(QStringLiteral("Published: 22 sent")), qPrintable(Status(form)));
    const QStringList lines = LogLines(form);
    QVERIFY(lines.contains(QStringLiteral("sent: index.html")));
    QVERIFY(lines.contains(QStringLiteral("sent: Images/logo é.png")));
    auto* bar = form.findChild<QProgressBar*>("PublishProgress");
    // A finished publish leaves the bar at its maximum.
    QCOMPARE(bar->value(), bar->maximum());
    std::string why;
    QVERIFY2(SameTree(site, Dir() / "www", why), why.c_str());
    QCOMPARE(form.address(), target);

    // A second publish of an unchanged site sends nothing and shows no dialog.
    PublishAndWait(form);
    QCOMPARE(Status(form), QStringLiteral("Nothing changed since the last publish."));
    QCOMPARE(ui.messages, QStringList());

    Click(form, "btnTestConnection");
    QTRY_COMPARE_WITH_TIMEOUT(
        ui.messages, QStringList { "Information|Connected to " + target + ".|information" }, 30000);
}

void PublishFormTest::testConnectionChangesNothingAndNeverHoldsTheWindow()
{
    // A folder not there yet is tested, not made.
    const fs::path site = Dir() / "site";
    MakeSite(site, 1);
    {
        // The destination folder and its parent do not exist yet; testing the connection must
        // leave them that way.
        TPublishForm form(QString::fromStdString(site.string()),
            QString::fromStdString((Dir() / "new" / "www").string()), Dir() / "app");
        form.show();
        Click(form, "btnTestConnection");
        QTRY_COMPARE_WITH_TIMEOUT(ui.messages.size(), 1, 30000);
        QVERIFY2(ui.messages[0].startsWith("Information|Connected to "), qPrintable(ui.messages[0]));
        QVERIFY(!fs::exists(Dir() / "new"));
    }
    // A server that takes the connection and never answers: Cancel, and closing the dialog, are
    // at once, whatever the network does.
    const SilentServer silent;
    // The SFTP address points at a port that accepts connections but never answers.
    const QString address = QStringLiteral("sftp://127.0.0.1:%1/www").arg(silent.port());
    QElapsedTimer clock;
    {
        TPublishForm form(QString::fromStdString(site.string()), address, Dir() / "app");
        form.show();
        Click(form, "btnTestConnection");
        QVERIFY(form.isPublishing());
        // 300 ms lets the connection attempt get under way before Cancel.
        QTest::qWait(300);
        // Timing starts just before Cancel, so it covers Cancel, a second test and closing the
        // form.
        clock.start();
        Click(form, "btnCancelPublish");
        QVERIFY(!form.isPublishing());
        QVERIFY(form.findChild<QWidget*>("btnTestConnection")->isEnabled());
        Click(form, "btnTestConnection");
        QTest::qWait(300);
        Click(form, "btnClose");
        QVERIFY(!form.isVisible());
    }
    // All three must take under a second in total, even though the server never replies.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // Only the first block's "Connected" message exists; cancelling and closing show nothing.
    QCOMPARE(ui.messages.size(), 1);
}

void PublishFormTest::cancelStopsBetweenFiles()
{
    const fs::path site = Dir() / "site";
    // 400 pages keep the publish busy long enough for the Cancel clicked straight after to land
    // mid-way.
    MakeSite(site, 400);
    TPublishForm form(QString::fromStdString(site.string()), QString::fromStdString((Dir() / "www").string()),
        Dir() / "app");
    form.show();
    Click(form, "btnPublish");
    Click(form, "btnCancelPublish");
    QTRY_VERIFY_WITH_TIMEOUT(form.findChild<QWidget*>("btnPublish")->isEnabled(), 30000);
    QVERIFY2(Status(form).startsWith(QStringLiteral("Cancelled")), qPrintable(Status(form)));
    // The cancelled publish must not have sent index.html.
    QVERIFY(!fs::exists(Dir() / "www" / "index.html"));

    // The next publish goes on and completes.
    PublishAndWait(form);
    // The retry must still complete, and the tree must match the site afterwards.
    QVERIFY2(Status(form).startsWith(QStringLiteral("Published")), qPrintable(Status(form)));
    std::string why;
    QVERIFY2(SameTree(site, Dir() / "www", why), why.c_str());
}

void PublishFormTest::ftpPasswordComesFromTheSecretStoreAndGoesOnlyThere()
{
    const fs::path site = Dir() / "site";
    MakeSite(site, 3);
    FtpServer server(Dir() / "ftpd", Dir() / "root", "webmaster", kPassword.toStdString(), false);
    const QString address = QStringLiteral("ftp://127.0.0.1:%1/www").arg(server.port());
    TPublishForm form(QString::fromStdString(site.string()), address, Dir() / "app");
    form.show();
    SetText(form, "editUser", QStringLiteral("webmaster"));
    // The secret-store key is derived from the parsed address; the checks below look it up in the
    // fake's secrets.
    const QString key
        = TPublishForm::SecretKey(leafwright::ParsePublishAddress(form.address().toStdString()));
    QVERIFY(!form.findChild<QLabel*>("lblPasswordNote")->text().isEmpty()); // in the clear

    // None typed, none kept: asked for.
    Click(form, "btnPublish");
    // With no password typed and none stored, the form asks for one and publishes nothing.
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].contains(QStringLiteral("Type the password")), qPrintable(ui.messages[0]));

    // A wrong one typed: refused clearly, not kept.
    SetText(form, "editPassword", QStringLiteral("wrong"));
    PublishAndWait(form);
    // A refused login adds exactly one message and stores nothing under the key.
    QCOMPARE(ui.messages.size(), 2);
    QVERIFY2(ui.messages[1].contains(QStringLiteral("refused the login")), qPrintable(ui.messages[1]));
    QVERIFY(!ui.secrets.contains(key));

    // The right one typed: it works and is kept in the secret store...
    SetText(form, "editPassword", kPassword);
    PublishAndWait(form);
    QVERIFY2(Status(form).startsWith(QStringLiteral("Published")), qPrintable(Status(form)));
    // After a successful login, the typed password is stored under the key.
    QCOMPARE(ui.secrets.value(key), kPassword);

    // ...from where the next publish takes it.
    SetText(form, "editPassword", QString());
    // Changing one page makes the next publish send exactly one file, using the stored password
    // since the edit is now empty.
    Write(site / "page1.html", "changed");
    PublishAndWait(form);
    QVERIFY2(Status(form).startsWith(QStringLiteral("Published: 1 sent")), qPrintable(Status(form)));
    // The user name typed earlier has become part of the address.
    QCOMPARE(form.address(), QStringLiteral("ftp://webmaster@127.0.0.1:%1/www").arg(server.port()));

    // The password is in no file the publish wrote, nor in anything it showed.
    for (const auto& entry : fs::recursive_directory_iterator(Dir() / "app")) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The failure message names the file that held the password.
        QVERIFY2(bytes.find(kPassword.toStdString()) == std::string::npos, entry.path().c_str());
    }
    // The log and every recorded message are checked for the password as well.
    QVERIFY(!LogLines(form).join(u'\n').contains(kPassword));
    QVERIFY(!ui.messages.join(u'\n').contains(kPassword));
}

void PublishFormTest::unknownSshHostIsAddedOnlyWhenTheUserSaysYes()
{
    const fs::path site = Dir() / "site";
    MakeSite(site, 3);
    SshServer server(Dir() / "sshd");
    const fs::path home = Dir() / "home";
    fs::create_directories(home);
    // HOME is pointed at a folder whose .ssh is the test server's client folder, so the SSH client
    // reads its files from there.
    fs::create_directory_symlink(server.clientSshFolder(), home / ".ssh");
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldAgent = qgetenv("SSH_AUTH_SOCK");
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    // The agent socket is removed so no running agent takes part; both variables are restored at
    // the end.
    qunsetenv("SSH_AUTH_SOCK");
    const fs::path remote = Dir() / "remote";
    TPublishForm form(QString::fromStdString(site.string()),
        QStringLiteral("sftp://%1@127.0.0.1:%2%3")
            .arg(QString::fromStdString(server.user()))
            .arg(server.port())
            .arg(QString::fromStdString(remote.string())),
        Dir() / "app");
    form.show();

    // The queued answer refuses the host key, so nothing reaches the remote folder and the refusal
    // is shown as one message.
    ui.answers = { false };
    PublishAndWait(form);
    QCOMPARE(ui.questions.size(), 1);
    QVERIFY2(ui.questions[0].contains(QStringLiteral("SHA256:")), qPrintable(ui.questions[0]));
    QCOMPARE(ui.messages.size(), 1); // the refusal, shown
    QVERIFY(!fs::exists(remote / "index.html"));

    ui.answers = { true };
    PublishAndWait(form);
    QTRY_VERIFY_WITH_TIMEOUT(Status(form).startsWith(QStringLiteral("Published")), 30000);
    std::string why;
    QVERIFY2(SameTree(site, remote, why), why.c_str());
    // Refusing did not keep the key, so the second publish asked again: two questions in all.
    QCOMPARE(ui.questions.size(), 2);

    qputenv("HOME", oldHome);
    // An agent socket that was empty or unset before is left unset.
    if (!oldAgent.isEmpty())
        qputenv("SSH_AUTH_SOCK", oldAgent);
}

void PublishFormTest::aDestinationOfAnotherProjectIsSharedOnlyWhenTheUserSaysYes()
{
    const QString target = QString::fromStdString((Dir() / "www").string());
    for (const char* project : { "A", "B" }) {
        const fs::path site = Dir() / project;
        MakeSite(site, 2);
        TPublishForm form(QString::fromStdString(site.string()), target, Dir() / "app");
        form.setProjectName(QString::fromLatin1(project));
        form.show();
        ui.answers = { false };
        PublishAndWait(form);
        if (QByteArray(project) == "A") {
            QVERIFY2(Status(form).startsWith(QStringLiteral("Published")), qPrintable(Status(form)));
            QCOMPARE(ui.questions.size(), 0);
            continue;
        }
        QCOMPARE(ui.questions.size(), 1);
        QVERIFY2(ui.questions[0].contains(QStringLiteral("\"A\"")), qPrintable(ui.questions[0]));
        QCOMPARE(Status(form), QStringLiteral("Failed."));
        ui.answers = { true };
        PublishAndWait(form);
        QTRY_VERIFY_WITH_TIMEOUT(Status(form).startsWith(QStringLiteral("Published")), 30000);
        QCOMPARE(ui.questions.size(), 2);
    }
}

QTEST_MAIN(PublishFormTest)
#include "PublishFormTest.moc"
