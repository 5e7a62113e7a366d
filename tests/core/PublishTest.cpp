#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "PublishServers.h"
#include "TestSupport.h"
#include "publish/Digest.h"
#include "publish/KnownHosts.h"
#include "publish/Netrc.h"
#include "publish/PublishError.h"
#include "publish/PublishManifest.h"
#include "publish/Publisher.h"
#include "store/ProjectStore.h"

// Declared here for RunPublishCli, which copies the test's own environment, less a few variables,
// into the child's.
extern char** environ;

namespace fs = std::filesystem;
using namespace leafwright;

namespace {

// A password no file or message may ever hold.
const std::string kPassword = "Tr0ub4dor&3-sekrit";

// Remembers what the publish reported.
struct RecordingReporter : PublishReporter {
    // Paths in the order the publish reported them; tests compare these vectors whole, so order
    // matters, e.g. sent must end with index.html.
    std::vector<std::string> sent, removed, notices;
    // Called after each send with the running count; tests use it to stop a server at the 40th
    // file or raise SIGKILL at the 100th while the publish is still under way.
    std::function<void(std::size_t)> afterSent; // with the count sent so far
    void Sent(const std::string& path) override
    {
        // The path is stored before afterSent runs, so the count it gets includes this file: the
        // first call gets 1.
        sent.push_back(path);
        if (afterSent)
            afterSent(sent.size());
    }
    void Removed(const std::string& path) override { removed.push_back(path); }
    // Notices carry the clear-password warning and the "Trying again" retry lines that tests
    // count.
    void Notice(const std::string& text) override { notices.push_back(text); }
};

// Repeatable filler of n lowercase letters; seed shifts the pattern so files of the same length
// differ. For n = 3 and seed 'a' (97): 97 % 26 = 19 gives 't', 104 % 26 = 0 gives 'a', 111 % 26 =
// 7 gives 'h', so "tah".
std::string Bytes(std::size_t n, char seed)
{
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
    return s;
}

// A small built site: pages, the index, an image in a sub-folder, a name with spaces and
// letters outside ASCII, an empty file and one larger than a write request.
void MakeSite(const fs::path& site)
{
    // Six files in all; RunScenario and many tests expect a first publish of this site to send
    // exactly 6.
    WriteBytes(site / "index.html", "<a href=page1.html>1</a>");
    WriteBytes(site / "page1.html", "one");
    WriteBytes(site / "page2.html", "two");
    WriteBytes(site / "Großer Fluss é.html", "name with spaces and letters outside ASCII");
    // 100000 bytes, so this file takes more than one write request, and its size dominates the
    // plan's sendBytes.
    WriteBytes(site / "Images/logo.png", Bytes(100000, 'x'));
    // An empty file still counts as one file to send.
    WriteBytes(site / "empty.txt", "");
}

// Every visible file on the server holds either the bytes of the file we meant to send or
// what was there before: never a part of one.
void ExpectNoPartialFile(
    const fs::path& remote, const fs::path& site, const std::map<std::string, std::string>& before)
{
    // Before the first file arrives the destination folder may not exist yet, and that is not a
    // partial file.
    if (!fs::exists(remote))
        return;
    for (const auto& entry : fs::recursive_directory_iterator(remote)) {
        // Relative, '/'-separated form, so the key matches the site's relative paths and the keys
        // of `before`.
        const std::string path = entry.path().lexically_relative(remote).generic_string();
        // Temporaries are where unfinished bytes are allowed to be; only the names a visitor would
        // request are checked.
        if (!entry.is_regular_file() || path.ends_with(".leafwright-upload"))
            continue;
        const std::string bytes = ReadBytes(entry.path());
        const auto old = before.find(path);
        // A file counts as new only if the site still has it and the bytes match in full; a
        // truncated copy fails both this and the `before` test.
        const bool isNew = fs::exists(site / path) && ReadBytes(site / path) == bytes;
        // With an empty `before`, as RunInterrupted passes it, each checked file must equal its
        // counterpart in the site.
        EXPECT_TRUE(isNew || (old != before.end() && old->second == bytes)) << "partial or foreign: " << path;
    }
}

// Every file of a folder tree, for comparing and grepping.
std::map<std::string, std::string> Files(const fs::path& root)
{
    // std::map keeps the paths sorted bytewise, which tests rely on when they compare name lists.
    std::map<std::string, std::string> files;
    // A missing root gives an empty map rather than an iterator error, e.g. a destination never
    // published to.
    if (!fs::exists(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(root).generic_string()] = ReadBytes(entry.path());
    return files;
}

// Each test gets a fresh TempFolder with site and app paths under it; the test fills site, and app
// holds the manifest folder.
class PublishFixture : public ::testing::Test {
protected:
    PublishResult Publish(const PublishAddress& address, const PublishConnection& connection,
        RecordingReporter& reporter, int tries = 3)
    {
        PublishOptions options;
        // The manifest lives under the app folder, so each Publish in one test reads the record
        // the previous one left.
        options.manifestFolder = PublishManifestFolder(app);
        options.tries = tries;
        // A short first wait keeps retries quick in tests that expect them to fail.
        options.firstWait = std::chrono::milliseconds(20);
        return PublishSite(site, address, connection, options, reporter);
    }
    // Overload for tests that need only the result; its reporter is discarded.
    PublishResult Publish(const PublishAddress& address, const PublishConnection& connection)
    {
        RecordingReporter reporter;
        return Publish(address, connection, reporter);
    }

    // The life of a site on one destination: first publish, nothing changed, one page
    // changed, one page removed; a file of the user's on the server is never touched.
    void RunScenario(
        const PublishAddress& address, const PublishConnection& connection, const fs::path& remote)
    {
        // The user's note is written before the first publish, so it is on the server but in no
        // manifest, and the publish must leave it alone.
        MakeSite(site);
        WriteBytes(remote / "notes of the user.txt", "mine");
        std::string why;

        PublishResult r = Publish(address, connection);
        // Six files from MakeSite, none of them on the server yet.
        EXPECT_EQ(r.sent, 6u);
        EXPECT_TRUE(SameTree(site, remote, why, "notes of the user.txt")) << why;
        // The temporary used for index.html must be gone once the publish returns.
        EXPECT_EQ(Files(remote).count(".index.html.leafwright-upload"), 0u);

        // Second publish with no change: the manifest says all six are current, so none are sent.
        r = Publish(address, connection);
        EXPECT_EQ(r.sent, 0u);
        EXPECT_EQ(r.plan.unchanged, 6u);

        // Only page2.html changes, so the plan sends exactly it.
        WriteBytes(site / "page2.html", "two, rewritten");
        RecordingReporter reporter;
        r = Publish(address, connection, reporter);
        EXPECT_EQ(reporter.sent, std::vector<std::string> { "page2.html" });
        EXPECT_TRUE(SameTree(site, remote, why, "notes of the user.txt")) << why;

        // page1.html leaves the site and the index changes: the index goes again, and page1.html
        // is removed remotely because the manifest records it as published here.
        fs::remove(site / "page1.html");
        WriteBytes(site / "index.html", "no more page 1");
        // A fresh reporter, so its vectors hold this publish alone.
        reporter = RecordingReporter();
        r = Publish(address, connection, reporter);
        EXPECT_EQ(reporter.sent, std::vector<std::string> { "index.html" });
        EXPECT_EQ(reporter.removed, std::vector<std::string> { "page1.html" });
        EXPECT_TRUE(SameTree(site, remote, why, "notes of the user.txt")) << why;
        // The note survived all four publishes with its bytes unchanged.
        EXPECT_EQ(ReadBytes(remote / "notes of the user.txt"), "mine");
    }

    // The server goes away after `after` files; the publish stops with a clear message. Every
    // file a visitor could see is whole at every moment; the next publish completes.
    void RunInterrupted(const PublishAddress& address, const PublishConnection& connection,
        const fs::path& remote, const std::function<void()>& stop, const std::function<void()>& start)
    {
        // 120 pages of 3000 to 8950 bytes (3000 + i * 50), plus the index: 121 files, enough that
        // the server can be stopped with many still to go.
        for (int i = 0; i < 120; ++i)
            WriteBytes(
                site / ("page" + std::to_string(i) + ".html"), Bytes(3000 + i * 50, static_cast<char>(i)));
        WriteBytes(site / "index.html", "index");
        RecordingReporter reporter;
        // Every 20 files the server's visible files are checked mid-publish; at the 40th confirmed
        // file the server is stopped.
        reporter.afterSent = [&](std::size_t count) {
            if (count % 20 == 0)
                ExpectNoPartialFile(remote, site, {});
            if (count == 40)
                stop();
        };
        try {
            // tries = 2: the first attempt and one retry, both failing against the stopped server.
            Publish(address, connection, reporter, 2);
            ADD_FAILURE() << "the publish went on without its server";
        } catch (const PublishError& e) {
            // The failure must be classed as a connection fault and name the host, 127.0.0.1.
            EXPECT_EQ(e.fault(), PublishFault::Connection) << e.what();
            EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
        }
        EXPECT_EQ(std::count_if(reporter.notices.begin(), reporter.notices.end(),
                      [](const std::string& n) { return n.find("Trying again") != std::string::npos; }),
            1); // tries = 2: one retry
        EXPECT_FALSE(fs::exists(remote / "index.html")); // the index waits for everything else
        // Even after the failure, the server holds only whole files.
        ExpectNoPartialFile(remote, site, {});
        // Files confirmed before the stop; stop() runs inside the 40th Sent callback, so there are
        // at least 40.
        const std::size_t before = reporter.sent.size();
        EXPECT_GE(before, 40u);

        // Server back on the same port; the manifest now records the confirmed files.
        start();
        RecordingReporter resumed;
        // The resumed publish takes the confirmed files from the record, so only the rest go: with
        // 40 confirmed, 81 remain, index.html among them.
        const PublishResult r = Publish(address, connection, resumed);
        EXPECT_EQ(resumed.sent.size() + before, 121u); // nothing confirmed goes again
        // The resumed run ends with the index, as the interrupted one would have.
        EXPECT_EQ(resumed.sent.back(), "index.html");
        std::string why;
        EXPECT_TRUE(SameTree(site, remote, why)) << why;
        (void)r;
    }

    // dir is declared first, so site and app, built from it, are initialised after it.
    TempFolder dir;
    fs::path site = dir / "site";
    fs::path app = dir / "app";
};

} // namespace

// ---- pieces ----

TEST(PublishAddressTest, TextForms)
{
    // One row per accepted form: the parsed parts and what ToString gives back; port 0 stands for
    // no port in the text.
    struct Case {
        std::string text;
        PublishScheme scheme;
        std::string user, host;
        int port;
        std::string path, shown;
    };
    // "~/www" keeps its tilde, "%40" in the user decodes to '@' and "%20" in the path to a space,
    // and ToString encodes them again; a bare path parses as a Folder with no user or host.
    const Case cases[] = {
        { "sftp://ann@example.org/var/www", PublishScheme::Sftp, "ann", "example.org", 0, "/var/www",
            "sftp://ann@example.org/var/www" },
        { "sftp://ann@example.org:2222/~/www", PublishScheme::Sftp, "ann", "example.org", 2222, "~/www",
            "sftp://ann@example.org:2222/~/www" },
        { "ftps://b%40c@[::1]:990", PublishScheme::Ftps, "b@c", "::1", 990, "", "ftps://b%40c@[::1]:990" },
        { "ftp://d@h/my%20site/", PublishScheme::Ftp, "d", "h", 0, "/my site/", "ftp://d@h/my%20site/" },
        { "/srv/www/site", PublishScheme::Folder, "", "", 0, "/srv/www/site", "/srv/www/site" },
    };
    for (const Case& c : cases) {
        const PublishAddress a = ParsePublishAddress(c.text);
        EXPECT_EQ(a.scheme, c.scheme) << c.text;
        EXPECT_EQ(a.user, c.user) << c.text;
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
        EXPECT_EQ(a.path, c.path) << c.text;
        EXPECT_EQ(a.ToString(), c.shown) << c.text;
    }
    // KnownHostsName uses the bare host for the default port and the "[host]:port" form otherwise,
    // as known_hosts does.
    EXPECT_EQ(ParsePublishAddress("sftp://a@h/x").KnownHostsName(), "h");
    EXPECT_EQ(ParsePublishAddress("sftp://a@h:2222/x").KnownHostsName(), "[h]:2222");

    // Rejected: empty text, an unsupported scheme, no host, ports 0, 99999 and "x", an unclosed
    // IPv6 bracket, a bad percent escape, and addresses carrying a password, one of them with a
    // scheme that is already wrong.
    const std::string bad[] = { "", "http://h/x", "sftp:///x", "sftp://a@h:0/x", "sftp://a@h:99999/",
        "sftp://a@h:x/", "ftp://a@[::1/", "ftp://a@h/%zz", "ftp://a:" + kPassword + "@h/x",
        "gopher://a:" + kPassword + "@h/x" };
    for (const std::string& text : bad) {
        try {
            ParsePublishAddress(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const LeafwrightError& e) {
            const std::string message = e.what();
            // Whatever the reason for the refusal, the message must not echo the password.
            EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
            EXPECT_NE(message.find("publishing address"), std::string::npos) << message;
        }
    }
}

TEST(KnownHostsTest, PlainHashedPatternsAndChangedKeys)
{
    TempFolder dir;
    // Two real host keys.
    for (const char* name : { "a", "b" })
        ASSERT_EQ(
            std::system(("ssh-keygen -q -t ed25519 -N '' -f '" + (dir / name).string() + "'").c_str()), 0);
    // Reads a .pub file's second field and decodes it to the raw key blob that CheckKnownHost
    // compares.
    auto blobOf = [&](const char* name) {
        std::istringstream line(ReadBytes(dir / (std::string(name) + ".pub")));
        std::string type, base64, blob;
        line >> type >> base64;
        EXPECT_TRUE(Base64Decode(base64, blob));
        return blob;
    };
    const std::string a = blobOf("a"), b = blobOf("b");
    // The "type base64" part of a known_hosts line, appended after each host pattern below.
    const std::string aLine = "ssh-ed25519 " + Base64Encode(a);
    const fs::path file = dir / "known_hosts";
    // Each entry tests one matching rule: a comma list, a port-qualified name, a wildcard with a
    // negated name, a cert-authority line, a different key, a revoked key beside a plain entry,
    // and a name kept for hashing.
    WriteBytes(file,
        "# comment\n"
        "plain.example,"
            + aLine.substr(0, 0) + "other.example " + aLine
            + "\n"
              "[port.example]:2222 "
            + aLine
            + "\n"
              "*.wild.example,!bad.wild.example "
            + aLine
            + "\n"
              "@cert-authority *.ca.example "
            + aLine
            + "\n"
              "changed.example ssh-ed25519 "
            + Base64Encode(b)
            + "\n"
              "@revoked revoked.example "
            + aLine
            + "\n"
              "revoked.example "
            + aLine
            + "\n"
              "hashed.example "
            + aLine + "\n");
    // ssh-keygen -H hashes every name in place, as users' files often are.
    fs::copy_file(file, dir / "hashed");
    // The hashed copy holds the same entries with no readable names, so matches there go through
    // the hashed comparison.
    ASSERT_EQ(
        std::system(("ssh-keygen -q -H -f '" + (dir / "hashed").string() + "' >/dev/null 2>&1").c_str()), 0);

    struct Case {
        fs::path file;
        std::string host;
        std::string key;
        HostKeyStatus status;
    };
    // Names match regardless of case; "[port.example]:2222" does not match bare "port.example";
    // the negated name wins over the wildcard; cert-authority lines make no host known; @revoked
    // outranks a plain match; a missing file means Unknown.
    const Case cases[] = {
        { file, "plain.example", a, HostKeyStatus::Known },
        { file, "OTHER.example", a, HostKeyStatus::Known },
        { file, "plain.example", b, HostKeyStatus::Changed },
        { file, "port.example", a, HostKeyStatus::Unknown },
        { file, "[port.example]:2222", a, HostKeyStatus::Known },
        { file, "x.wild.example", a, HostKeyStatus::Known },
        { file, "bad.wild.example", a, HostKeyStatus::Unknown },
        { file, "x.ca.example", a, HostKeyStatus::Unknown },
        { file, "changed.example", a, HostKeyStatus::Changed },
        { file, "revoked.example", a, HostKeyStatus::Revoked },
        { file, "nowhere.example", a, HostKeyStatus::Unknown },
        { dir / "hashed", "hashed.example", a, HostKeyStatus::Known },
        { dir / "hashed", "[port.example]:2222", a, HostKeyStatus::Known },
        { dir / "hashed", "changed.example", a, HostKeyStatus::Changed },
        { dir / "hashed", "other", a, HostKeyStatus::Unknown },
        { dir / "missing", "plain.example", a, HostKeyStatus::Unknown },
    };
    // Each case prints the file it searched, so a failure shows whether the plain or the hashed
    // copy was used.
    for (const Case& c : cases)
        EXPECT_EQ(CheckKnownHost(c.file, c.host, c.key), c.status) << c.file << " " << c.host;

    // The fingerprint is the one ssh-keygen shows; an added host is known afterwards.
    const fs::path out = dir / "fingerprint";
    ASSERT_EQ(
        std::system(("ssh-keygen -l -f '" + (dir / "a.pub").string() + "' > '" + out.string() + "'").c_str()),
        0);
    // The fingerprint text must appear verbatim in ssh-keygen -l's output line.
    EXPECT_NE(ReadBytes(out).find(HostKeyFingerprint(a)), std::string::npos) << ReadBytes(out);
    EXPECT_EQ(KeyTypeOfBlob(a), "ssh-ed25519");
    // The parent folder does not exist yet; AddKnownHost must create it.
    const fs::path added = dir / "new" / "known_hosts";
    AddKnownHost(added, "[127.0.0.1]:2200", b);
    EXPECT_EQ(CheckKnownHost(added, "[127.0.0.1]:2200", b), HostKeyStatus::Known);
    // The new file must be readable and writable by its owner only: mode 0600.
    EXPECT_EQ(
        fs::status(added).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(NetrcTest, FindsTheLoginOfAHost)
{
    TempFolder dir;
    // Entries on one line or spread over lines, a quoted password with a space, a macdef body
    // ended by a blank line, and a default entry.
    WriteBytes(dir / "netrc",
        "machine ftp.example login ann password one\n"
        "machine ftp.example login bob password \"two words\"\n"
        "macdef init\ncd /pub\n\n"
        "machine other.example\n  login cy\n  password three\n"
        "default login anonymous password guest@\n");
    struct Case {
        std::string host, user, login, password;
        bool found;
    };
    // With no user given, the first entry for the host is taken (ann); a user with no entry for a
    // host that has entries gets nothing, not the default entry.
    const Case cases[] = {
        { "ftp.example", "ann", "ann", "one", true },
        { "ftp.example", "bob", "bob", "two words", true },
        { "ftp.example", "", "ann", "one", true },
        { "other.example", "cy", "cy", "three", true },
        { "unknown.example", "", "anonymous", "guest@", true },
        { "ftp.example", "dan", "", "", false },
    };
    for (const Case& c : cases) {
        const auto login = FindNetrcLogin(dir / "netrc", c.host, c.user);
        ASSERT_EQ(login.has_value(), c.found) << c.host << " " << c.user;
        if (login) {
            EXPECT_EQ(login->login, c.login);
            EXPECT_EQ(login->password, c.password);
        }
    }
    // A missing file means no login, not an error.
    EXPECT_FALSE(FindNetrcLogin(dir / "missing", "ftp.example", "ann"));
}

TEST(PublishManifestTest, JournalSurvivesAKillAndCompacts)
{
    TempFolder dir;
    // Each entry is a size and a 64-character digest.
    const ManifestEntry one { 3, std::string(64, 'a') };
    const ManifestEntry two { 5, std::string(64, 'b') };
    {
        PublishManifest m(dir.path(), "sftp://u@h/x");
        m.Load();
        m.Record("a.html", one);
        m.Record("dir/with space é.html", two);
        // Forget after Record: a.html must be gone after replay, while b.html stays.
        m.Forget("a.html");
        m.Record("b.html", one);
    }
    PublishManifest m(dir.path(), "sftp://u@h/x");
    // A kill in the middle of a journal line leaves it torn: that file was never confirmed.
    {
        // A journal line cut off before its newline, as a kill mid-write leaves it; Load must
        // ignore it, so c.html is not among the entries.
        std::ofstream torn(m.JournalFile(), std::ios::app | std::ios::binary);
        torn << "+ " << std::string(64, 'c') << " 9 c.ht";
    }
    m.Load();
    const std::map<std::string, ManifestEntry> expected { { "b.html", one },
        { "dir/with space é.html", two } };
    EXPECT_EQ(m.Entries(), expected);
    m.Record("d.html", two); // goes on a line of its own after the torn one
    // Compact folds the journal into the manifest and deletes the journal file.
    m.Compact();
    EXPECT_FALSE(fs::exists(m.JournalFile()));
    // A fresh object reads the compacted manifest alone.
    PublishManifest again(dir.path(), "sftp://u@h/x");
    again.Load();
    auto withD = expected;
    withD["d.html"] = two;
    EXPECT_EQ(again.Entries(), withD);
    // Another destination has a manifest of its own.
    PublishManifest other(dir.path(), "sftp://u@h/y");
    other.Load();
    EXPECT_TRUE(other.Entries().empty());
}

TEST(PublishPlanTest, SendsWhatChangedIndexLastRemovesOnlyWhatItPublished)
{
    TempFolder dir;
    MakeSite(dir / "site");
    // Six site files, each with size and SHA-256; site[0]'s digest is checked against a direct
    // hash of its bytes.
    std::vector<SiteFile> site = ScanSite(dir / "site");
    ASSERT_EQ(site.size(), 6u);
    EXPECT_EQ(site[0].entry.sha256, HexText(Sha256(ReadBytes(dir / "site" / site[0].path))));

    std::map<std::string, ManifestEntry> published;
    for (const SiteFile& f : site)
        published[f.path] = f.entry;
    // XOR 1 flips the low bit of the first hex character, so the record can no longer equal the
    // file's digest.
    published["page2.html"].sha256[0] ^= 1; // changed since
    published["gone.html"] = ManifestEntry { 1, std::string(64, 'f') };
    published.erase("Images/logo.png"); // never published

    // The plan compares the site with the record: page2.html and logo.png go, gone.html is removed
    // because the record holds it and the site does not, and the other four are unchanged.
    const PublishPlan plan = MakePublishPlan(site, published);
    std::vector<std::string> send;
    for (const SiteFile& f : plan.send)
        send.push_back(f.path);
    // Images/logo.png comes first although "Großer Fluss é.html" precedes it bytewise, so the
    // plan's order is not plain name order.
    EXPECT_EQ(send, (std::vector<std::string> { "Images/logo.png", "page2.html" }));
    EXPECT_EQ(plan.remove, std::vector<std::string> { "gone.html" });
    EXPECT_EQ(plan.unchanged, 4u);

    // With an empty record everything goes, the index last.
    const PublishPlan first = MakePublishPlan(site, {});
    EXPECT_EQ(first.send.front().path, "Images/logo.png");
    EXPECT_EQ(first.send.back().path, "index.html");
    // Bytes of all six files: 100000 (logo) + 3 + 3 (the two pages) + 24 (index) + 42 (the long
    // name) + 0 (empty.txt).
    EXPECT_EQ(first.sendBytes, 100000u + 3 + 3 + 24 + 42);

    // A missing site folder and an empty one are both refused rather than published as nothing.
    EXPECT_THROW(ScanSite(dir / "missing"), PublishError);
    fs::create_directories(dir / "empty");
    EXPECT_THROW(ScanSite(dir / "empty"), PublishError);
}

// ---- real destinations ----

TEST_F(PublishFixture, Folder)
{
    // A plain folder path: the connection settings go unused, and remote is the folder itself.
    RunScenario(ParsePublishAddress((dir / "www").string()), {}, dir / "www");
}

// Logging in to the test's sshd with its key alone, answers awaited 5 s.
PublishConnection ConnectionFor(const SshServer& server)
{
    // Only the key in the test's client folder: with useAgent off a running ssh-agent cannot
    // supply another key, and 5 s keeps a dead server from stalling the test.
    PublishConnection connection;
    connection.sshFolder = server.clientSshFolder();
    connection.useAgent = false;
    connection.timeoutSeconds = 5;
    return connection;
}

// server is declared before connection, which ConnectionFor builds from it; swapping them would
// read a server not yet constructed.
class SftpPublish : public PublishFixture {
protected:
    SftpPublish()
        : server(dir / "sshd")
        , connection(ConnectionFor(server))
    {
    }
    PublishAddress Address() const
    {
        return ParsePublishAddress(
            "sftp://" + server.user() + "@127.0.0.1:" + std::to_string(server.port()) + remote.string());
    }
    SshServer server;
    PublishConnection connection;
    fs::path remote = dir / "remote" / "www";
};

TEST_F(SftpPublish, SendsOnlyWhatChanged)
{
    // Without Trust the host key is unknown and the publish would be refused.
    server.Trust();
    // Counts this process's open descriptors through Linux's /proc; the iterator's own descriptor
    // is counted the same way in both calls.
    auto openDescriptors
        = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()); };
    const auto before = openDescriptors();
    RunScenario(Address(), connection, remote);
    EXPECT_EQ(openDescriptors(), before); // every connection's socket closed with it
}

TEST_F(SftpPublish, UnknownHostIsRefusedUntilItsKeyIsAccepted)
{
    MakeSite(site);
    std::string fingerprint;
    try {
        Publish(Address(), connection);
        ADD_FAILURE() << "published to an unknown host";
    } catch (const PublishError& e) {
        EXPECT_EQ(e.fault(), PublishFault::UnknownHostKey);
        fingerprint = e.fingerprint();
        EXPECT_TRUE(fingerprint.starts_with("SHA256:")) << fingerprint;
        EXPECT_NE(std::string(e.what()).find(fingerprint), std::string::npos) << e.what();
        EXPECT_NE(
            std::string(e.what()).find("[127.0.0.1]:" + std::to_string(server.port())), std::string::npos);
    }
    // Refused before anything was created on the server.
    EXPECT_FALSE(fs::exists(remote));

    PublishConnection wrong = connection;
    wrong.acceptHostKey = "SHA256:not-this-one";
    // A fingerprint that isn't the server's accepts nothing.
    EXPECT_THROW(Publish(Address(), wrong), PublishError);

    PublishConnection accepting = connection;
    accepting.acceptHostKey = fingerprint;
    // Accepting the right fingerprint both publishes and writes the host's line to known_hosts.
    EXPECT_EQ(Publish(Address(), accepting).sent, 6u);
    EXPECT_NE(
        ReadBytes(server.clientSshFolder() / "known_hosts").find(server.KnownHostsLine()), std::string::npos);
    WriteBytes(site / "page1.html", "again");
    EXPECT_EQ(Publish(Address(), connection).sent, 1u); // known from now on
}

TEST_F(SftpPublish, ChangedHostKeyAndRefusedKeyAreClearErrors)
{
    MakeSite(site);
    // known_hosts holds another key for this host.
    WriteBytes(server.clientSshFolder() / "known_hosts",
        "[127.0.0.1]:" + std::to_string(server.port())
            + " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n");
    // The line names the right host pattern with a different ed25519 key, so the check yields
    // Changed, and the message must point to "ssh-keygen -R".
    try {
        Publish(Address(), connection);
        ADD_FAILURE();
    } catch (const PublishError& e) {
        EXPECT_EQ(e.fault(), PublishFault::ChangedHostKey) << e.what();
        EXPECT_NE(std::string(e.what()).find("ssh-keygen -R"), std::string::npos) << e.what();
    }

    // The host is known, but the key is not the authorised one.
    fs::remove(server.clientSshFolder() / "known_hosts");
    server.Trust();
    fs::remove(server.clientKey());
    ASSERT_EQ(
        std::system(("ssh-keygen -q -t ed25519 -N '' -f '" + server.clientKey().string() + "'").c_str()), 0);
    try {
        Publish(Address(), connection);
        ADD_FAILURE();
    } catch (const PublishError& e) {
        EXPECT_EQ(e.fault(), PublishFault::Login) << e.what();
        // The message must quote the user and name the key file it tried.
        EXPECT_NE(std::string(e.what()).find("\"" + server.user() + "\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("id_ed25519"), std::string::npos) << e.what();
    }
}

TEST_F(SftpPublish, ServerKilledInTheMiddleResumesNextTime)
{
    server.Trust();
    // Stop kills sshd and its sessions; Start brings it back on the same port for the resumed
    // publish.
    RunInterrupted(
        Address(), connection, remote, [&] { server.Stop(); }, [&] { server.Start(); });
}

class FtpPublish : public PublishFixture {
protected:
    // User webmaster on the server's port and folder /www under root; the scheme picks FTP or
    // FTPS.
    PublishAddress Address(const FtpServer& server, const char* scheme = "ftp") const
    {
        return ParsePublishAddress(
            std::string(scheme) + "://webmaster@127.0.0.1:" + std::to_string(server.port()) + "/www");
    }
    PublishConnection Connection() const
    {
        PublishConnection c;
        // The password is handed over here, and outputs are later searched for it.
        c.password = kPassword;
        c.timeoutSeconds = 5;
        return c;
    }
    fs::path root = dir / "ftproot";
    fs::path remote = root / "www";
};

TEST_F(FtpPublish, SendsOnlyWhatChangedAndWarnsOfTheClearPassword)
{
    // Plain FTP: RunScenario's four publishes, then a fifth.
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, false);
    RunScenario(Address(server), Connection(), remote);
    RecordingReporter reporter;
    WriteBytes(site / "page2.html", "once more");
    // One more change, so this publish connects and logs in.
    Publish(Address(server), Connection(), reporter);
    // With no retries, the clear-password warning is the only notice.
    ASSERT_EQ(reporter.notices.size(), 1u);
    EXPECT_NE(reporter.notices[0].find("in the clear"), std::string::npos);
}

TEST_F(FtpPublish, FtpsWithTheServersCertificate)
{
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, true);
    MakeSite(site);
    // Not trusted: a self-signed certificate is refused.
    try {
        Publish(Address(server, "ftps"), Connection());
        ADD_FAILURE();
    } catch (const PublishError& e) {
        EXPECT_EQ(e.fault(), PublishFault::Login) << e.what();
        EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
    }
    fs::remove_all(site);
    PublishConnection trusting = Connection();
    // Trusting exactly the server's certificate file lets the handshake through.
    trusting.caFile = server.certificate();
    RunScenario(Address(server, "ftps"), trusting, remote);
}

TEST_F(FtpPublish, WrongPasswordAndFullDisk)
{
    // fullAfter = 3: the first three stores succeed and the fourth is answered with 452.
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, false, 3);
    MakeSite(site);
    PublishConnection wrong = Connection();
    wrong.password = "not-the-password";
    try {
        // A wrong password must be named as a refused login of webmaster, without the wrong
        // password in the text.
        Publish(Address(server), wrong);
        ADD_FAILURE();
    } catch (const PublishError& e) {
        EXPECT_EQ(e.fault(), PublishFault::Login) << e.what();
        EXPECT_NE(std::string(e.what()).find("refused the login of user \"webmaster\""), std::string::npos)
            << e.what();
        EXPECT_EQ(std::string(e.what()).find("not-the-password"), std::string::npos);
    }

    RecordingReporter reporter;
    try {
        // With the right password, three files go, then the disk-full reply stops the publish as a
        // server fault.
        Publish(Address(server), Connection(), reporter);
        ADD_FAILURE();
    } catch (const PublishError& e) {
        EXPECT_EQ(e.fault(), PublishFault::Server) << e.what();
        EXPECT_NE(std::string(e.what()).find("452"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("no room"), std::string::npos) << e.what();
    }
    // Only the files stored before the 452 were reported sent.
    EXPECT_EQ(reporter.sent.size(), 3u);
    EXPECT_TRUE(reporter.notices.size() <= 1u); // the clear-password warning, no retries
}

TEST_F(FtpPublish, ServerKilledInTheMiddleResumesNextTime)
{
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, false);
    // FtpServer's Stop and Start play the same outage for the FTP client.
    RunInterrupted(
        Address(server), Connection(), remote, [&] { server.Stop(); }, [&] { server.Start(); });
}

TEST_F(FtpPublish, ADroppedConnectionIsTriedAgain)
{
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, false);
    MakeSite(site);
    RecordingReporter reporter;
    std::thread restart;
    // After the second file the server is stopped, and a thread restarts it 30 ms later, well
    // within the 1 s first wait.
    reporter.afterSent = [&](std::size_t count) {
        if (count == 2) {
            server.Stop();
            // The thread captures server by reference; it is joined below, before server goes out
            // of scope.
            restart = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                server.Start();
            });
        }
    };
    PublishOptions options;
    options.manifestFolder = PublishManifestFolder(app);
    options.firstWait = std::chrono::milliseconds(1000); // then 2 s: time for the server to come back
    // Held in an optional, so a thrown publish still reaches the join below.
    std::optional<PublishResult> r;
    try {
        r = PublishSite(site, Address(server), Connection(), options, reporter);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    // A joinable std::thread destroyed without a join calls std::terminate, so the join comes
    // before any ASSERT can return early.
    if (restart.joinable())
        restart.join();
    ASSERT_TRUE(r);
    // The result counts all six files across both attempts.
    EXPECT_EQ(r->sent, 6u);
    EXPECT_GE(reporter.notices.size(), 2u); // the clear password, then the retry
    // The reason ends as a sentence before the wait: "...: Connection refused. Trying again in 1 s."
    EXPECT_NE(std::find_if(reporter.notices.begin(), reporter.notices.end(),
                  [](const std::string& n) { return n.ends_with(". Trying again in 1 s."); }),
        reporter.notices.end())
        << ::testing::PrintToString(reporter.notices);
    std::string why;
    EXPECT_TRUE(SameTree(site, remote, why)) << why;
}

// ---- the command line ----

namespace {

// exit is -1 until the child is reaped, and stays -1 if the child did not exit normally.
struct PublishCliRun {
    int exit = -1;
    std::string out, err;
};

// Runs leafwright-cli with `env` added to the environment, standard output and error apart.
PublishCliRun RunPublishCli(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    // One pipe per stream, so stdout and stderr are kept apart.
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipes' write ends become descriptors 1 and 2.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<std::string> envText;
    // HOME, SSH_AUTH_SOCK and LEAFWRIGHT_PASSWORD are dropped from the inherited environment, so
    // the runner's own home, agent and password cannot reach the child; a test supplies its own
    // through env.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("HOME=") && !entry.starts_with("SSH_AUTH_SOCK=")
            && !entry.starts_with("LEAFWRIGHT_PASSWORD="))
            envText.push_back(entry);
    }
    // Entries from env come after the inherited ones.
    envText.insert(envText.end(), env.begin(), env.end());
    // argv[0] is the program's path, followed by args and then the null terminator posix_spawn
    // requires; envp likewise ends with nullptr.
    std::vector<char*> envp, argv { const_cast<char*>(LEAFWRIGHT_CLI) };
    // Pointers into envText's strings, which must outlive the spawn call.
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, LEAFWRIGHT_CLI, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends so reads see end-of-file once the child exits; a write end
    // left open would keep poll waiting.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0)
        throw std::runtime_error("posix_spawn");
    PublishCliRun r;
    // Both pipes are read together, so neither fills up while the other is awaited, which would
    // block the child.
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    int open = 2;
    char buffer[4096];
    // Stops when both streams are closed, when poll times out after 60 s without output, or on a
    // poll error.
    while (open > 0 && poll(fds, 2, 60000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            // 0 is end-of-file and below 0 an error; either way the stream is dropped, and a
            // negative fd makes poll ignore that entry.
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    // Reaped after both pipes close; WEXITSTATUS is read only for a normal exit.
    waitpid(pid, &status, 0);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST_F(FtpPublish, CommandLineTakesThePasswordFromNetrcAndKeepsItSecret)
{
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, false);
    const fs::path home = dir / "home";
    // A tiny project: content, template, an empty RSS.INI, and a Projects.ini in CRLF lines whose
    // PublishTo is the FTP server.
    WriteBytes(dir / "c.txt", "one two three four five six");
    WriteBytes(dir / "t.html", "<p>%ARTICLE%</p>%PAGES%");
    WriteBytes(app / "RSS.INI", "");
    // The ToString form of the address, compared with what the program prints.
    const std::string address = Address(server).ToString();
    WriteBytes(app / "Projects.ini",
        "[Site]\r\nProjectName=Site\r\nContentFile=" + (dir / "c.txt").string()
            + "\r\nPageTemplate=" + (dir / "t.html").string() + "\r\nOutputLocation=" + site.string()
            + "\r\nCharsPerPage=10\r\nPrefixType=1\r\nHeaderOnPage=1\r\nPublishTo=" + address
            + "\r\nLastRun=N/A\r\n\r\n");
    // HOME points at an empty folder, so no .netrc exists yet.
    const std::vector<std::string> env { "HOME=" + home.string() };

    // No password anywhere: a clear message, nothing sent.
    PublishCliRun r = RunPublishCli({ "--app-folder", app.string(), "build", "Site", "--publish" }, env);
    // Exit 2 and a message naming both places a password can come from; nothing is sent.
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(".netrc"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("LEAFWRIGHT_PASSWORD"), std::string::npos) << r.err;

    WriteBytes(home / ".netrc", "machine 127.0.0.1 login webmaster password " + kPassword + "\n");
    // --dry-run lists each planned file as "send<TAB>path" and creates nothing remotely.
    r = RunPublishCli({ "--app-folder", app.string(), "publish", "Site", "--dry-run" }, env);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("send\tindex.html\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Would send"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(remote));

    // The real publish succeeds with the .netrc password and warns on stderr that it went in the
    // clear.
    r = RunPublishCli({ "--app-folder", app.string(), "publish", "Site" }, env);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find("Published to " + address), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("in the clear"), std::string::npos) << r.err;
    std::string why;
    EXPECT_TRUE(SameTree(site, remote, why)) << why;

    // Nothing changed: stdout is exactly this one line.
    r = RunPublishCli({ "--app-folder", app.string(), "publish", "Site" }, env);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "Nothing changed since the last publish to " + address + ".\n");

    // --to publishes elsewhere once, without changing the project.
    const std::string ini = ReadBytes(app / "Projects.ini");
    // --to names a folder for this run only.
    r = RunPublishCli(
        { "--app-folder", app.string(), "publish", "Site", "--to", (dir / "copy").string() }, env);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(SameTree(site, dir / "copy", why)) << why;
    EXPECT_EQ(ReadBytes(app / "Projects.ini"), ini);

    // The environment variable is taken before ~/.netrc; a wrong one is refused clearly, even
    // with nothing changed, since the destination is looked at before the record is trusted.
    r = RunPublishCli({ "--app-folder", app.string(), "build", "Site", "--publish" },
        { "HOME=" + home.string(), "LEAFWRIGHT_PASSWORD=wrong-one" });
    // The variable's wrong password overrides the right one in .netrc and is refused, even though
    // nothing needs sending.
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_NE(r.err.find("refused the login"), std::string::npos) << r.err;
    // With changed content there is now something to send, and the refusal must come the same way.
    WriteBytes(dir / "c.txt", "a different text now");
    r = RunPublishCli({ "--app-folder", app.string(), "build", "Site", "--publish" },
        { "HOME=" + home.string(), "LEAFWRIGHT_PASSWORD=wrong-one" });
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("refused the login"), std::string::npos) << r.err;

    // An address with a password in it is refused, without showing the password.
    const PublishCliRun withPassword = RunPublishCli(
        { "--app-folder", app.string(), "set", "Site", "PublishTo=ftp://webmaster:" + kPassword + "@h/x" },
        env);
    // Refused with exit 2, naming the problem but not the password.
    EXPECT_EQ(withPassword.exit, 2);
    EXPECT_NE(withPassword.err.find("holds a password"), std::string::npos) << withPassword.err;
    EXPECT_EQ(withPassword.err.find(kPassword), std::string::npos) << withPassword.err;

    // The password is in no file of the program's folder or the site, nor in anything printed.
    for (const fs::path& folder : { app, site, dir / "copy" })
        for (const auto& [path, bytes] : Files(folder))
            EXPECT_EQ(bytes.find(kPassword), std::string::npos) << folder / path;
    // r is the last wrong-password run; its output must not carry the real password.
    EXPECT_EQ(r.out.find(kPassword), std::string::npos);
    EXPECT_EQ(r.err.find(kPassword), std::string::npos);

    // --to as the last argument, with no address after it.
    const PublishCliRun wrong
        = RunPublishCli({ "--app-folder", app.string(), "publish", "Site", "--to" }, env);
    EXPECT_EQ(wrong.exit, 2);
    EXPECT_NE(wrong.err.find("--to needs an address"), std::string::npos) << wrong.err;
}

TEST_F(SftpPublish, CommandLineAcceptsANewHostKeyOnlyWhenAsked)
{
    MakeSite(site);
    // No content or template: the site is already built by MakeSite and only published.
    WriteBytes(app / "Projects.ini",
        "[Site]\r\nProjectName=Site\r\nOutputLocation=" + site.string()
            + "\r\nPublishTo=" + Address().ToString() + "\r\n\r\n");
    const fs::path home = dir / "home";
    fs::create_directories(home);
    // HOME/.ssh is a link to the server's client folder, so the program finds its key and
    // known_hosts there; with no Trust, the host is unknown.
    fs::create_symlink(server.clientSshFolder(), home / ".ssh");
    const std::vector<std::string> env { "HOME=" + home.string() };

    PublishCliRun r = RunPublishCli({ "--app-folder", app.string(), "publish", "Site" }, env);
    // Unknown host: exit 2, with a suggested "--accept-host-key SHA256:..." line.
    EXPECT_EQ(r.exit, 2);
    const std::size_t at = r.err.find("--accept-host-key SHA256:");
    ASSERT_NE(at, std::string::npos) << r.err;
    // "--accept-host-key " is 18 characters, so the substring starts at "SHA256:" and runs to the
    // end of that line.
    const std::string fingerprint = r.err.substr(at + 18, r.err.find('\n', at) - at - 18);

    // Passing that fingerprint accepts the key and publishes.
    r = RunPublishCli(
        { "--app-folder", app.string(), "publish", "Site", "--accept-host-key", fingerprint }, env);
    EXPECT_EQ(r.exit, 0) << r.err;
    std::string why;
    EXPECT_TRUE(SameTree(site, remote, why)) << why;
}

TEST(PublishToKeyTest, KeptInProjectsIniOnlyWhenSet)
{
    TempFolder dir;
    // A store over an empty folder; SaveProject creates Projects.ini.
    ProjectStore store(dir.path(), {});
    ProjectSettings s;
    s.ProjectName = "Site";
    ASSERT_EQ(store.SaveProject(s), SaveOutcome::Written);
    const std::string without = ReadBytes(store.FilePath());
    // With PublishTo empty, no key is written at all.
    EXPECT_EQ(without.find("PublishTo"), std::string::npos);
    EXPECT_EQ(store.LoadProject("Site").PublishTo, "");

    s.PublishTo = "sftp://ann@example.org/var/www";
    ASSERT_EQ(store.SaveProject(s), SaveOutcome::Written);
    // Once set, the key is written as its own CRLF-ended line.
    EXPECT_NE(ReadBytes(store.FilePath()).find("\r\nPublishTo=sftp://ann@example.org/var/www\r\n"),
        std::string::npos);
    EXPECT_EQ(store.LoadProject("Site").PublishTo, s.PublishTo);

    s.PublishTo.clear();
    ASSERT_EQ(store.SaveProject(s), SaveOutcome::Written);
    // Cleared again, the file returns byte for byte to its form without the key.
    EXPECT_EQ(ReadBytes(store.FilePath()), without);
}

// ---- a careless user, a hostile server, another account on the web host ----

TEST(PublishManifestTest, OnlyPathsInsideTheSiteAreSitePaths)
{
    // Allowed: nested paths, dot files, non-ASCII letters and ".." inside a name.
    for (const char* good : { "a.html", "Images/logo.png", "dir/.hidden", "é ü.html", "a..b" })
        EXPECT_TRUE(IsSitePath(good)) << good;
    // Refused: empty, absolute, any ".." or "." segment, empty segments, a trailing slash, and
    // control characters such as tab, DEL and CR.
    for (const char* bad :
        { "", "/abs.txt", "../victim.txt", "a/../../b", "./a", "a//b", "a/", "..", "a\tb", "a\x7f", "a\rb" })
        EXPECT_FALSE(IsSitePath(bad)) << bad;
}

namespace {

// What a hostile party plants beside a destination: a file outside the site that a poisoned
// manifest names, and a link where a temporary could be written through.
struct Bait {
    fs::path victim; // beside the destination's folder: "../NAME" from it
    // A file elsewhere that the poisoned record names; it must keep its bytes.
    fs::path outsider;
    std::string outsiderPath; // how the manifest names the outsider
};

// Publishes the site, poisons its manifest with paths outside the site and plants a link at the
// old fixed temporary name of page1.html; the next publish removes nothing outside, writes
// through no link, and says that the manifest is not used.
void ExpectNothingOutsideIsTouched(const std::function<PublishResult(RecordingReporter&)>& publish,
    const fs::path& manifestFile, const fs::path& remote, const fs::path& site, const Bait& bait)
{
    // A first publish of six files leaves a manifest to poison.
    RecordingReporter first;
    ASSERT_EQ(publish(first).sent, 6u);
    // Both baits hold known bytes, so any write or removal shows.
    WriteBytes(bait.victim, "victim");
    WriteBytes(bait.outsider, "outsider");
    const std::string digest(64, 'a');
    // Two records appended in the manifest file's "digest size path" form: one climbing out with
    // "../", one naming the outsider.
    std::ofstream(manifestFile, std::ios::app)
        << digest << " 6 ../" << bait.victim.filename().string() << "\n"
        << digest << " 8 " << bait.outsiderPath << "\n";
    // A link at the old fixed temporary name of page1.html; a client writing through it would
    // overwrite the victim.
    fs::create_symlink(bait.victim, remote / ".page1.html.leafwright-upload");
    // page1.html must be sent again, and page2.html would otherwise be removed.
    WriteBytes(site / "page1.html", "changed");
    fs::remove(site / "page2.html");

    RecordingReporter reporter;
    const PublishResult r = publish(reporter);
    // Nothing is removed, since the record holding page2.html is the poisoned one.
    EXPECT_EQ(r.removed, 0u); // page2.html too: the record is not trusted
    // Five files: with the record distrusted, each file still in the site goes again, 6 minus the
    // deleted page2.html.
    EXPECT_EQ(r.sent, 5u);
    EXPECT_EQ(ReadBytes(bait.victim), "victim");
    EXPECT_EQ(ReadBytes(bait.outsider), "outsider");
    // page1.html must be a regular file with the new bytes, not the planted link.
    EXPECT_FALSE(fs::is_symlink(remote / "page1.html"));
    EXPECT_EQ(ReadBytes(remote / "page1.html"), "changed");
    ASSERT_FALSE(reporter.notices.empty());
    // The first notice explains that the record named paths outside the site.
    EXPECT_NE(reporter.notices[0].find("outside the site"), std::string::npos) << reporter.notices[0];
    // The record written at the end holds only the site's files again.
    EXPECT_EQ(ReadBytes(manifestFile).find(".."), std::string::npos);
}

} // namespace

TEST_F(PublishFixture, PoisonedManifestAndPlantedLinkOnAFolder)
{
    MakeSite(site);
    const PublishAddress address = ParsePublishAddress((dir / "www").string());
    // Folder destination: victim.txt sits beside www, so it is "../victim.txt" from it; the
    // outsider is named by an absolute path.
    ExpectNothingOutsideIsTouched([&](RecordingReporter& r) { return Publish(address, {}, r); },
        PublishManifest(PublishManifestFolder(app), address.ToString()).ManifestFile(), dir / "www", site,
        { dir / "victim.txt", dir / "elsewhere" / "outsider.txt",
            (dir / "elsewhere" / "outsider.txt").string() });
}

TEST_F(SftpPublish, PoisonedManifestAndPlantedLink)
{
    server.Trust();
    MakeSite(site);
    // The victim lies beside remote on the server's filesystem.
    ExpectNothingOutsideIsTouched([&](RecordingReporter& r) { return Publish(Address(), connection, r); },
        PublishManifest(PublishManifestFolder(app), Address().ToString()).ManifestFile(), remote, site,
        { remote.parent_path() / "sftp-victim.txt", dir / "elsewhere" / "outsider.txt",
            (dir / "elsewhere" / "outsider.txt").string() });
}

TEST_F(FtpPublish, PoisonedManifestAndPlantedLink)
{
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, false);
    MakeSite(site);
    // Under the FTP root: outside.txt beside www, and keep.txt reached by "../other/keep.txt".
    ExpectNothingOutsideIsTouched(
        [&](RecordingReporter& r) { return Publish(Address(server), Connection(), r); },
        PublishManifest(PublishManifestFolder(app), Address(server).ToString()).ManifestFile(), remote, site,
        { root / "outside.txt", root / "other" / "keep.txt", "../other/keep.txt" });
}

TEST_F(PublishFixture, TwoProjectsOnOneDestinationRemoveOnlyTheirOwnFiles)
{
    const PublishAddress address = ParsePublishAddress((dir / "www").string());
    // Each call passes a project name, and share to agree to a destination another project already
    // uses.
    auto publishAs = [&](const std::string& project, const fs::path& folder, bool share) {
        PublishOptions options;
        options.manifestFolder = PublishManifestFolder(app);
        options.project = project;
        options.shareDestination = share;
        RecordingReporter reporter;
        return PublishSite(folder, address, {}, options, reporter);
    };
    // Project A: eight pages and an index, nine files.
    for (int i = 1; i <= 8; ++i)
        WriteBytes(site / ("a" + std::to_string(i) + ".html"), "page of A");
    WriteBytes(site / "index.html", "A");
    EXPECT_EQ(publishAs("A", site, false).sent, 9u);

    const fs::path siteB = dir / "siteB";
    WriteBytes(siteB / "index.html", "B");
    WriteBytes(siteB / "b1.html", "page of B");
    // B's first publish to A's folder is refused, naming A and the flag that allows it.
    try {
        publishAs("B", siteB, false);
        ADD_FAILURE() << "B published where A does without being asked";
    } catch (const PublishError& e) {
        EXPECT_EQ(e.fault(), PublishFault::SharedDestination);
        EXPECT_NE(std::string(e.what()).find("\"A\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("--share-destination"), std::string::npos) << e.what();
    }
    // A's index was not overwritten by the refused publish.
    EXPECT_EQ(ReadBytes(dir / "www" / "index.html"), "A");

    // B's index and b1.html.
    EXPECT_EQ(publishAs("B", siteB, true).sent, 2u);
    EXPECT_EQ(publishAs("B", siteB, false).sent, 0u); // agreed once, for good
    fs::remove(siteB / "b1.html");
    fs::remove(siteB / "index.html");
    WriteBytes(siteB / "other.html", "B again");
    const PublishResult r = publishAs("B", siteB, false);
    EXPECT_EQ(r.removed, 1u); // b1.html; index.html was sent by A too and stays
    EXPECT_FALSE(fs::exists(dir / "www" / "b1.html"));
    // Each of A's pages is still there.
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(fs::exists(dir / "www" / ("a" + std::to_string(i) + ".html"))) << i;
    EXPECT_TRUE(fs::exists(dir / "www" / "index.html"));
}

// A publish killed while its files were on the way leaves temporaries; the journal named each
// before it was made, and the next publish removes them, even of pages no longer built.
TEST_F(PublishFixture, TemporariesOfAKilledPublishAreRemovedNextTime)
{
    MakeSite(site);
    const PublishAddress address = ParsePublishAddress((dir / "www").string());
    Publish(address, {});
    {
        // A journal entry saying a temporary was about to be made for a page the site no longer
        // has.
        PublishManifest manifest(PublishManifestFolder(app), address.ToString());
        manifest.Load();
        manifest.Sending("gone/b107.html", "gone/.b107.html.0123456789abcdef.leafwright-upload");
    }
    // The temporary named in the journal, with half a page in it.
    WriteBytes(dir / "www" / "gone" / ".b107.html.0123456789abcdef.leafwright-upload", "half a pa");
    // A temporary-style name the journal never recorded.
    WriteBytes(dir / "www" / "gone" / ".b108.html.leafwright-upload", "not ours to remove");
    Publish(address, {});
    // The journaled temporary is removed; the other stays, since no record shows this client made
    // it.
    EXPECT_FALSE(fs::exists(dir / "www" / "gone" / ".b107.html.0123456789abcdef.leafwright-upload"));
    EXPECT_TRUE(fs::exists(dir / "www" / "gone" / ".b108.html.leafwright-upload"));
    PublishManifest after(PublishManifestFolder(app), address.ToString());
    after.Load();
    // Cleaning up also empties the journal's list of temporaries.
    EXPECT_TRUE(after.Temporaries().empty());
}

TEST_F(SftpPublish, TemporariesOfAKilledClientAreRemovedNextTime)
{
    server.Trust();
    // 300 files of 20000 bytes, so the kill at the 100th lands with many still to send.
    for (int i = 0; i < 300; ++i)
        WriteBytes(site / ("b" + std::to_string(i) + ".html"), Bytes(20000, static_cast<char>(i)));
    WriteBytes(site / "index.html", "index");
    // A child process publishes and is killed with SIGKILL half-way.
    const pid_t child = ::fork();
    // The child runs a whole publish and kills itself at the 100th confirmed file; _exit ends the
    // child without running the test framework's shutdown a second time.
    if (child == 0) {
        try {
            RecordingReporter reporter;
            reporter.afterSent = [](std::size_t count) {
                if (count == 100)
                    ::raise(SIGKILL);
            };
            Publish(Address(), connection, reporter);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died by the signal, not returned.
    ASSERT_TRUE(WIFSIGNALED(status));
    // The b pages leave the site, so cleanup must cover temporaries of pages no longer built.
    for (int i = 0; i < 300; ++i)
        fs::remove(site / ("b" + std::to_string(i) + ".html"));
    WriteBytes(site / "c.html", "what is built now");
    Publish(Address(), connection);
    // No temporary is left anywhere under remote.
    for (const auto& [path, bytes] : Files(remote))
        EXPECT_FALSE(path.ends_with(".leafwright-upload")) << path;
}

TEST_F(PublishFixture, OnlyRegularFilesInsideTheSiteGo)
{
    MakeSite(site);
    WriteBytes(dir / "secret.txt", "secret");
    // A link to a file outside the site, and directory links to the site itself and to its parent,
    // which would loop or leak if followed.
    fs::create_symlink(dir / "secret.txt", site / "secret.txt");
    fs::create_directory_symlink(".", site / "self");
    fs::create_directory_symlink("..", site / "up");
    // The output folder is the program's folder: its own files stay home.
    app = site;
    // Program files now sit in the output folder; ProgramFilesOf(app) gives what leaveOut
    // excludes.
    WriteBytes(site / "Projects.ini", "[Site]\r\n");
    WriteBytes(site / "Cache" / "feeds" / "x", "cached");
    // The destination is inside the site too.
    const PublishAddress address = ParsePublishAddress((site / "www").string());
    PublishOptions options;
    options.manifestFolder = PublishManifestFolder(app);
    options.leaveOut = ProgramFilesOf(app);
    // Two rounds: in the second, www already holds files and lies inside the site.
    for (int round = 0; round < 2; ++round) {
        RecordingReporter reporter;
        PublishSite(site, address, {}, options, reporter);
    }
    std::vector<std::string> sent;
    for (const auto& [path, bytes] : Files(site / "www"))
        sent.push_back(path);
    // Only MakeSite's six files, in bytewise order: no link target, no program files and nothing
    // from www itself.
    EXPECT_EQ(sent,
        (std::vector<std::string> { "Großer Fluss é.html", "Images/logo.png", "empty.txt", "index.html",
            "page1.html", "page2.html" }));
}

TEST(PublishAddressTest, APasswordIsRefusedAndMaskedHoweverItIsWritten)
{
    // '/' and '@' inside the password, and digits before a '/' that could pass for a port if the
    // text were split at the wrong character.
    for (const std::string& password :
        { std::string("pa/ss"), std::string("1234/ss"), std::string("p@ss"), kPassword }) {
        const std::string text = "ftp://ann:" + password + "@h/x";
        try {
            const PublishAddress a = ParsePublishAddress(text);
            ADD_FAILURE() << "accepted " << text << " as host " << a.host;
        } catch (const LeafwrightError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("holds a password"), std::string::npos) << message;
            EXPECT_EQ(message.find(password), std::string::npos) << message;
            // The message shows the address with the password masked as "***".
            EXPECT_NE(message.find("\"ftp://ann:***@h/x\""), std::string::npos) << message;
        }
    }
}

TEST(PublishAddressTest, ARelativeFolderIsResolvedWhenGiven)
{
    TempFolder dir;
    // The working directory is process-wide, so it is restored straight after parsing.
    const fs::path before = fs::current_path();
    fs::create_directories(dir / "d1");
    fs::current_path(dir / "d1");
    const PublishAddress address = ParsePublishAddress("reldest/");
    fs::current_path(before);
    // The result is the canonical folder, links resolved, plus "reldest", with the trailing slash
    // dropped.
    EXPECT_EQ(address.path, (fs::canonical(dir / "d1") / "reldest").string());
    EXPECT_EQ(address.ToString(), address.path);
}

TEST_F(PublishFixture, ARelativeFolderIsKeyedByWhereItIs)
{
    MakeSite(site);
    const fs::path before = fs::current_path();
    // The same text "reldest" parsed in two folders gives two destinations; each first publish
    // sends all six, so the second is not taken as already published.
    for (const char* folder : { "d1", "d2" }) {
        fs::create_directories(dir / folder);
        fs::current_path(dir / folder);
        const PublishAddress address = ParsePublishAddress("reldest");
        fs::current_path(before);
        EXPECT_EQ(Publish(address, {}).sent, 6u) << folder;
        std::string why;
        EXPECT_TRUE(SameTree(site, dir / folder / "reldest", why)) << why;
    }
}

TEST(KnownHostsTest, RevokedAnywhereAndANewKeyTypeIsAChangedKey)
{
    TempFolder dir;
    // One ed25519 and one ECDSA key.
    for (const auto& [name, type] : { std::pair { "ed", "ed25519" }, std::pair { "ec", "ecdsa" } })
        ASSERT_EQ(std::system(
                      ("ssh-keygen -q -t " + std::string(type) + " -N '' -f '" + (dir / name).string() + "'")
                          .c_str()),
            0);
    auto blobOf = [&](const char* name) {
        std::istringstream line(ReadBytes(dir / (std::string(name) + ".pub")));
        std::string type, base64, blob;
        line >> type >> base64;
        EXPECT_TRUE(Base64Decode(base64, blob));
        // Returns both the "type base64" text for known_hosts lines and the decoded blob.
        return std::pair { type + " " + base64, blob };
    };
    const auto [edLine, ed] = blobOf("ed");
    const auto [ecLine, ec] = blobOf("ec");
    const fs::path file = dir / "known_hosts";
    // "@revoked *" revokes the ed25519 key for every host, including other.example, whose own
    // entry holds the ECDSA key.
    WriteBytes(file,
        "host.example " + edLine + "\nrevoked.example " + edLine + "\nother.example " + ecLine
            + "\n@revoked * " + edLine + "\n");
    fs::copy_file(file, dir / "hashed");
    ASSERT_EQ(
        std::system(("ssh-keygen -q -H -f '" + (dir / "hashed").string() + "' >/dev/null 2>&1").c_str()), 0);
    for (const fs::path& f : { file, dir / "hashed" }) {
        EXPECT_EQ(CheckKnownHost(f, "revoked.example", ed), HostKeyStatus::Revoked) << f;
        EXPECT_EQ(CheckKnownHost(f, "other.example", ed), HostKeyStatus::Revoked) << f;
        EXPECT_EQ(CheckKnownHost(f, "other.example", ec), HostKeyStatus::Known) << f;
        // Only the ECDSA type is known for other.example; the revoked line adds none.
        EXPECT_EQ(KnownHostKeyTypes(f, "other.example"), std::vector<std::string> { "ecdsa-sha2-nistp256" });
    }
    // host.example knows only the ed25519 key, so an ECDSA key for it counts as Changed, not
    // Unknown.
    WriteBytes(file, "host.example " + edLine + "\n");
    EXPECT_EQ(CheckKnownHost(file, "host.example", ec), HostKeyStatus::Changed);
    // Combining statuses: Revoked beats Known, Known beats Changed, and Changed beats Unknown.
    EXPECT_EQ(CombinedHostKeyStatus(HostKeyStatus::Known, HostKeyStatus::Revoked), HostKeyStatus::Revoked);
    EXPECT_EQ(CombinedHostKeyStatus(HostKeyStatus::Changed, HostKeyStatus::Known), HostKeyStatus::Known);
    EXPECT_EQ(CombinedHostKeyStatus(HostKeyStatus::Unknown, HostKeyStatus::Changed), HostKeyStatus::Changed);
}

TEST_F(SftpPublish, ARevokedHostKeyIsRefused)
{
    MakeSite(site);
    server.Trust();
    const std::string line = server.KnownHostsLine();
    // Drops the host part of the line and revokes that same key for every host.
    std::ofstream(server.clientSshFolder() / "known_hosts", std::ios::app)
        << "@revoked * " << line.substr(line.find(' ') + 1) << "\n";
    try {
        Publish(Address(), connection);
        ADD_FAILURE() << "published to a host whose key is revoked";
    } catch (const PublishError& e) {
        // A revoked key is reported under the ChangedHostKey fault, with "revoked" in the text.
        EXPECT_EQ(e.fault(), PublishFault::ChangedHostKey) << e.what();
        EXPECT_NE(std::string(e.what()).find("revoked"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(remote));
}

TEST(SftpRsaTest, RsaKeysWorkAgainstCurrentOpenSsh)
{
    TempFolder dir;
    // Host key and user key are both RSA.
    SshServer server(dir / "sshd", "rsa");
    server.Trust();
    MakeSite(dir / "site");
    const PublishConnection connection = ConnectionFor(server);
    PublishOptions options;
    // A plain manifest folder, since this test has no fixture.
    options.manifestFolder = dir / "Published";
    RecordingReporter reporter;
    const fs::path remote = dir / "remote";
    const PublishAddress address = ParsePublishAddress(
        "sftp://" + server.user() + "@127.0.0.1:" + std::to_string(server.port()) + remote.string());
    EXPECT_EQ(PublishSite(dir / "site", address, connection, options, reporter).sent, 6u);
    std::string why;
    EXPECT_TRUE(SameTree(dir / "site", remote, why)) << why;
}

TEST(SftpRsaTest, NoCommonKeyExchangeMethodIsSaidAtOnce)
{
    TempFolder dir;
    // The server offers only diffie-hellman-group1-sha1 for key exchange.
    SshServer server(dir / "sshd", "ed25519", "KexAlgorithms diffie-hellman-group1-sha1\n");
    server.Trust();
    MakeSite(dir / "site");
    const PublishConnection connection = ConnectionFor(server);
    PublishOptions options;
    options.manifestFolder = dir / "Published";
    options.firstWait = std::chrono::milliseconds(20);
    RecordingReporter reporter;
    try {
        PublishSite(dir / "site",
            ParsePublishAddress(
                "sftp://" + server.user() + "@127.0.0.1:" + std::to_string(server.port()) + "/x"),
            connection, options, reporter);
        ADD_FAILURE();
    } catch (const PublishError& e) {
        EXPECT_EQ(e.fault(), PublishFault::Handshake) << e.what();
        EXPECT_NE(std::string(e.what()).find("key exchange"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(reporter.notices.empty()); // no retries
}

TEST_F(SftpPublish, AWrongAcceptedFingerprintDoesNotMatchTheServers)
{
    MakeSite(site);
    PublishConnection wrong = connection;
    wrong.acceptHostKey = "SHA256:not-this-one";
    try {
        Publish(Address(), wrong);
        ADD_FAILURE();
    } catch (const PublishError& e) {
        // A mismatched accepted value leaves the host Unknown, and the message shows the real
        // fingerprint for comparison.
        EXPECT_EQ(e.fault(), PublishFault::UnknownHostKey) << e.what();
        EXPECT_NE(std::string(e.what()).find("does not match"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(e.fingerprint()), std::string::npos) << e.what();
    }
}

namespace {

// The destination's folder goes away behind the manifest's back, then a file is cut short:
// the first is found by the cheap check, the second with verify.
void ExpectTheDestinationIsChecked(
    const std::function<PublishResult(bool verify)>& publish, const fs::path& remote, const fs::path& site)
{
    // First publish, then the folder is deleted behind the manifest's back: the next publish sees
    // it gone and sends all six again.
    EXPECT_EQ(publish(false).sent, 6u);
    fs::remove_all(remote);
    EXPECT_EQ(publish(false).sent, 6u);
    std::string why;
    EXPECT_TRUE(SameTree(site, remote, why)) << why;

    // page2.html is cut to "t"; the cheap check finds index.html as recorded and trusts the rest.
    WriteBytes(remote / "page2.html", "t");
    EXPECT_EQ(publish(false).sent, 0u); // index.html is as recorded
    // verify compares the files themselves and resends page2.html only.
    EXPECT_EQ(publish(true).sent, 1u);
    EXPECT_EQ(ReadBytes(remote / "page2.html"), "two");
    // A changed index makes the cheap check distrust the record, so all six go.
    WriteBytes(remote / "index.html", "replaced by someone");
    EXPECT_EQ(publish(false).sent, 6u);
}

} // namespace

// Publishes `site` to `address`, with verify or without.
std::function<PublishResult(bool)> PublishingTo(const fs::path& site, const fs::path& app,
    const PublishAddress& address, const PublishConnection& connection)
{
    // Captures by value, so the returned function outlives its arguments.
    return [=](bool verify) {
        PublishOptions options;
        options.manifestFolder = PublishManifestFolder(app);
        options.verify = verify;
        RecordingReporter reporter;
        return PublishSite(site, address, connection, options, reporter);
    };
}

TEST_F(PublishFixture, TheDestinationIsCheckedBeforeTheManifestIsTrusted)
{
    MakeSite(site);
    ExpectTheDestinationIsChecked(
        PublishingTo(site, app, ParsePublishAddress((dir / "www").string()), {}), dir / "www", site);
}

TEST_F(SftpPublish, TheDestinationIsCheckedBeforeTheManifestIsTrusted)
{
    server.Trust();
    MakeSite(site);
    ExpectTheDestinationIsChecked(PublishingTo(site, app, Address(), connection), remote, site);
}

TEST_F(FtpPublish, TheDestinationIsCheckedBeforeTheManifestIsTrusted)
{
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, false);
    MakeSite(site);
    ExpectTheDestinationIsChecked(PublishingTo(site, app, Address(server), Connection()), remote, site);
}

TEST_F(FtpPublish, TheNetrcLoginGoesWithItsPasswordOnly)
{
    FtpServer server(dir / "ftpd", root, "webmaster", kPassword, false);
    MakeSite(site);
    const fs::path home = dir / "home";
    // The password is quoted in .netrc.
    WriteBytes(home / ".netrc", "machine 127.0.0.1 login webmaster password \"" + kPassword + "\"\n");
    const std::string port = std::to_string(server.port());
    WriteBytes(
        app / "Projects.ini", "[Site]\r\nProjectName=Site\r\nOutputLocation=" + site.string() + "\r\n\r\n");
    const std::vector<std::string> env { "HOME=" + home.string() };

    // No user in the address: the entry's login goes with its password.
    PublishCliRun r = RunPublishCli(
        { "--app-folder", app.string(), "publish", "Site", "--to", "ftp://127.0.0.1:" + port + "/www" }, env);
    // The address has no user, so the .netrc login webmaster is sent, not anonymous.
    EXPECT_EQ(r.exit, 0) << r.err;
    std::string log = ReadBytes(server.commandLog());
    EXPECT_NE(log.find("USER webmaster\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("USER anonymous"), std::string::npos) << log;

    // Another user: the entry is not theirs, and no password goes anywhere.
    fs::remove(server.commandLog());
    r = RunPublishCli(
        { "--app-folder", app.string(), "publish", "Site", "--to", "ftp://bob@127.0.0.1:" + port + "/www" },
        env);
    // bob has no .netrc entry, so the publish stops without a password for him.
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("No password for user \"bob\""), std::string::npos) << r.err;
    // The server may never have been reached, leaving no command log.
    log = fs::exists(server.commandLog()) ? ReadBytes(server.commandLog()) : std::string();
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
}

TEST_F(PublishFixture, NewFromSaysItCopiedTheDestination)
{
    // Project A only; "new B --from A" copies its PublishTo.
    WriteBytes(app / "Projects.ini", "[A]\r\nProjectName=A\r\nPublishTo=/srv/www/a\r\n\r\n");
    const PublishCliRun r = RunPublishCli({ "--app-folder", app.string(), "new", "B", "--from", "A" }, {});
    EXPECT_EQ(r.exit, 0) << r.err;
    // The copy is announced on stderr with the address and the project it came from.
    EXPECT_NE(r.err.find("publishes to /srv/www/a, as \"A\" does"), std::string::npos) << r.err;
}

// A project that shrinks: the build removes the pages the earlier build made that it no longer
// makes (a file of the user's stays), and publish then removes them on the server.
TEST_F(PublishFixture, PagesNoLongerBuiltGoFromTheFolderAndTheServer)
{
    const fs::path home = dir / "home";
    std::string text;
    // 40 words at 20 characters a page, with AllPage=1: many pages.
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " ";
    WriteBytes(dir / "c.txt", text);
    WriteBytes(dir / "t.html", "<p>%ARTICLE%</p>%PAGES%");
    WriteBytes(app / "RSS.INI", "");
    WriteBytes(app / "Projects.ini",
        "[Site]\r\nProjectName=Site\r\nContentFile=" + (dir / "c.txt").string()
            + "\r\nPageTemplate=" + (dir / "t.html").string() + "\r\nOutputLocation=" + site.string()
            + "\r\nCharsPerPage=20\r\nPrefixType=1\r\nHeaderOnPage=1\r\nAllPage=1\r\nPublishTo="
            + (dir / "www").string() + "\r\nLastRun=N/A\r\n\r\n");
    const std::vector<std::string> env { "HOME=" + home.string() };
    PublishCliRun r = RunPublishCli({ "--app-folder", app.string(), "build", "Site", "--publish" }, env);
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::size_t before = Files(site).size();
    // A file of the user's that the build did not make; it is published by the next run and must
    // survive the shrink.
    WriteBytes(site / "mine.txt", "the user's");

    // 100 characters a page and no all-pages page: fewer pages.
    r = RunPublishCli({ "--app-folder", app.string(), "set", "Site", "CharsPerPage=100", "AllPage=0" }, env);
    ASSERT_EQ(r.exit, 0) << r.err;
    r = RunPublishCli({ "--app-folder", app.string(), "build", "Site", "--publish" }, env);
    ASSERT_EQ(r.exit, 0) << r.err;
    // The report must not say that no files were removed.
    EXPECT_EQ(r.out.find(" 0 files removed"), std::string::npos) << r.out;
    std::map<std::string, std::string> shrunk = Files(site);
    EXPECT_LT(shrunk.size(), before);
    // mine.txt is still in the site; it is erased here so shrunk holds only built pages.
    EXPECT_EQ(shrunk.erase("mine.txt"), 1u);

    // What a build into an empty folder makes is all that is left, here and on the server.
    fs::remove_all(site);
    r = RunPublishCli({ "--app-folder", app.string(), "build", "Site" }, env);
    ASSERT_EQ(r.exit, 0) << r.err;
    std::map<std::string, std::string> fresh = Files(site);
    std::vector<std::string> freshNames, shrunkNames, served;
    for (const auto& [path, bytes] : fresh)
        freshNames.push_back(path);
    for (const auto& [path, bytes] : shrunk)
        shrunkNames.push_back(path);
    for (const auto& [path, bytes] : Files(dir / "www"))
        served.push_back(path);
    EXPECT_EQ(shrunkNames, freshNames);
    // mine.txt was published with the site, so it is on the server but not in a fresh build.
    served.erase(std::remove(served.begin(), served.end(), "mine.txt"), served.end());
    EXPECT_EQ(served, freshNames);
}
