/*
 * Checks that the window's data folders, from WindowDataFolders, match the core's, from
 * ResolveDataFolders over ReadFolderEnvironment, under several environment settings. init saves
 * the variables it will change and builds a fake install tree under one temporary root; cleanup
 * restores the saved values after every test. A last test checks that the window names a missing
 * shared themes folder in a warning.
 */
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "FakeUiServices.h"
#include "GuiTestSupport.h"
#include "app/TLeafwrightForm.h"
#include "app/WindowFolders.h"
#include "base/DataFolders.h"

namespace fs = std::filesystem;

namespace {

void SetVariable(const char* name, const std::optional<std::string>& value)
{
    // An empty optional unsets the variable rather than setting it to an empty string.
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

} // namespace

// The window asks QStandardPaths, the command-line tool follows the XDG rules itself: both
// must land on the same Projects.ini and the same folder for conversions.
class WindowFoldersTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(tmp.isValid());
        root = fs::path(tmp.path().toStdString());
        // The previous value of each variable, or its absence, is saved so cleanup can put it back
        // exactly.
        for (const char* name : { "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "HOME" })
            if (const char* value = std::getenv(name))
                saved.emplace_back(name, value);
            else
                saved.emplace_back(name, std::nullopt);
        fs::create_directories(root / "usr/bin");
        fs::create_directories(root / "usr/share/leafwright/Themes");
        fs::create_directories(root / "home/ann");
        fs::create_directories(root / "tmp");
        fs::create_directories(root / "runtime");
        // The runtime folder gets owner-only permissions, as the XDG rules require of
        // XDG_RUNTIME_DIR.
        fs::permissions(root / "runtime", fs::perms::owner_all);
    }
    void cleanup()
    {
        // Restores every variable saved by init, unsetting those that were absent before.
        for (const auto& [name, value] : saved)
            SetVariable(name, value);
        saved.clear();
    }

    void windowAndCoreAgree_data()
    {
        QTest::addColumn<bool>("dataHome");
        QTest::addColumn<bool>("runtime");
        QTest::addColumn<bool>("tmpDir");
        QTest::newRow("nothing set") << false << false << false;
        QTest::newRow("XDG_DATA_HOME") << true << false << false;
        // This row sets TMPDIR as well as the runtime folder.
        QTest::newRow("XDG_RUNTIME_DIR") << false << true << true;
        QTest::newRow("TMPDIR") << false << false << true;
        QTest::newRow("everything") << true << true << true;
    }
    void windowAndCoreAgree()
    {
        QFETCH(bool, dataHome);
        QFETCH(bool, runtime);
        QFETCH(bool, tmpDir);
        SetVariable("HOME", (root / "home/ann").string());
        // std::optional(...) deduces optional<std::string>, matching the nullopt branch.
        SetVariable("XDG_DATA_HOME", dataHome ? std::optional((root / "data").string()) : std::nullopt);
        SetVariable("XDG_RUNTIME_DIR", runtime ? std::optional((root / "runtime").string()) : std::nullopt);
        SetVariable("TMPDIR", tmpDir ? std::optional((root / "tmp").string()) : std::nullopt);

        const fs::path bin = root / "usr/bin";
        const leafwright::DataFolders window = WindowDataFolders(bin);
        const leafwright::DataFolders core
            = leafwright::ResolveDataFolders(bin, leafwright::ReadFolderEnvironment());
        QCOMPARE(window.portable, false);
        QCOMPARE(window.ProjectsFile().string(), core.ProjectsFile().string());
        QCOMPARE(window.tempFolder.string(), core.tempFolder.string());
        QCOMPARE(window.rssFile.string(), core.rssFile.string());
        QCOMPARE(window.themesFolder.string(), core.themesFolder.string());
        // Without XDG_DATA_HOME, the data folder falls back to HOME/.local/share in both
        // resolvers.
        const fs::path expectedData = dataHome ? root / "data" : root / "home/ann/.local/share";
        QCOMPARE(window.ProjectsFile().string(), (expectedData / "leafwright/Projects.ini").string());
    }

    void homeUnsetFallsBackAlike()
    {
        SetVariable("HOME", std::nullopt);
        SetVariable("XDG_DATA_HOME", std::nullopt);
        FillHomeFromPasswordDatabase();
        const leafwright::DataFolders window = WindowDataFolders(root / "usr/bin");
        QCOMPARE(window.ProjectsFile().string(),
            (fs::path(leafwright::PasswordHomeFolder()) / ".local/share/leafwright/Projects.ini").string());
    }

    void missingSharedThemesAreNamed()
    {
        // Removing the shared themes folder makes btnViewTemplates show exactly one warning naming
        // its full path.
        fs::remove_all(root / "usr/share/leafwright/Themes");
        SetVariable("HOME", (root / "home/ann").string());
        SetVariable("XDG_DATA_HOME", std::nullopt);
        FakeUiServices ui;
        const ScopedUiServices services(ui);
        TLeafwrightForm window(WindowDataFolders(root / "usr/bin"));
        QCOMPARE(window.ProjectsFile().string(),
            (root / "home/ann/.local/share/leafwright/Projects.ini").string());
        Click(window, "btnViewTemplates");
        QCOMPARE(ui.messages,
            QStringList {
                QStringLiteral("Warning|The folder \"%1\" is missing.|warning")
                    .arg(QString::fromStdString((root / "usr/share/leafwright/Themes").string())) });
    }

private:
    // One temporary root serves every test function of this object; init creates its folders again
    // each time.
    QTemporaryDir tmp;
    fs::path root;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

QTEST_MAIN(WindowFoldersTest)
#include "WindowFoldersTest.moc"
