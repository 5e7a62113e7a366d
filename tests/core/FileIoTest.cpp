/*
 * Tests the low-level file helpers against a fresh temporary folder per test: WriteFileInPlace,
 * ReadFileBytes, ReadFileMapped and AtomicFile. Each test makes files with the WriteBytes and
 * ReadBytes helpers, calls the code under test, then checks the bytes, the kind of file left under
 * the name, and any LeafwrightError thrown. Error checks pin the exact message form "Cannot write
 * file" or "Cannot read file", then the quoted path, then the system reason. They also check
 * e.file() and e.code(), so all three must stay in step. AtomicFile writes reach the target only
 * on Commit; dropping the object without Commit leaves the folder as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "base/AtomicFile.h"
#include "base/FileIo.h"
#include "base/LeafwrightError.h"

using namespace leafwright;

namespace fs = std::filesystem;

// The sizes go down, then up, then to zero, so every write must cut off what was there before. If
// "shorter" were written over "a new page" without truncating, it would read back as "shorterage".
TEST(FileInPlace, ReplacesWhateverHadTheName)
{
    TempFolder dir;
    const fs::path page = dir / "site/p1.html";
    fs::create_directories(page.parent_path());

    leafwright::WriteFileInPlace(page, "a new page");
    EXPECT_EQ(ReadBytes(page), "a new page");
    leafwright::WriteFileInPlace(page, "shorter");
    EXPECT_EQ(ReadBytes(page), "shorter");
    leafwright::WriteFileInPlace(page, std::string(10000, 'x'));
    EXPECT_EQ(ReadBytes(page), std::string(10000, 'x'));
    leafwright::WriteFileInPlace(page, "");
    EXPECT_EQ(ReadBytes(page), "");

    // A link never carries the write through to another file.
    WriteBytes(dir / "elsewhere.txt", "keep me");
    const fs::path linked = dir / "site/p2.html";
    fs::create_symlink(dir / "elsewhere.txt", linked);
    // The path still being a symbolic link afterwards would mean the write followed it. Here the
    // name must end up as a plain file while the link's target keeps its bytes.
    leafwright::WriteFileInPlace(linked, "page two");
    EXPECT_FALSE(fs::is_symlink(linked));
    EXPECT_EQ(ReadBytes(linked), "page two");
    EXPECT_EQ(ReadBytes(dir / "elsewhere.txt"), "keep me");

    const fs::path hard = dir / "site/p3.html";
    fs::create_hard_link(dir / "elsewhere.txt", hard);
    // A hard link shares its inode with elsewhere.txt, so writing into that inode would change
    // both names. "keep me" surviving shows that a new file took the name.
    leafwright::WriteFileInPlace(hard, "page three");
    EXPECT_EQ(ReadBytes(hard), "page three");
    EXPECT_EQ(ReadBytes(dir / "elsewhere.txt"), "keep me");

    // A pipe of that name is replaced, not opened (which would wait for a reader).
    const fs::path pipe = dir / "site/p4.html";
    // The assertion stops the case here, because without a real pipe under the name the checks
    // below prove nothing.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    leafwright::WriteFileInPlace(pipe, "page four");
    EXPECT_EQ(ReadBytes(pipe), "page four");
}

TEST(FileInPlace, FailuresNameTheFile)
{
    TempFolder dir;
    // The name is taken by a folder that holds an entry, so the write must fail with the directory
    // reason instead of replacing it.
    fs::create_directories(dir / "p1.html/inside");
    try {
        leafwright::WriteFileInPlace(dir / "p1.html", "x");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot write file \"" + (dir / "p1.html").string() + "\": Is a directory");
        EXPECT_EQ(e.file(), dir / "p1.html");
    }
    try {
        // The parent folder does not exist, so only the reason text is checked, not the whole
        // message.
        leafwright::WriteFileInPlace(dir / "missing/p1.html", "x");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    try {
        leafwright::ReadFileBytes(dir / "nothing.html");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot read file \"" + (dir / "nothing.html").string() + "\": No such file or directory");
    }
}

TEST(FileIo, ReadingRefusesWhatIsNoFileAndCarriesTheReason)
{
    TempFolder dir;
    const fs::path fifo = dir / "feed.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        fs::path file;
        std::error_code code;
        std::string reason;
    };
    // Each case gives a path, the error code the exception must carry, and the reason text that
    // ends its message. The pipe case expects the library's own FileErrc value rather than a
    // system errno.
    const Case cases[] = {
        { dir / "nothing", std::make_error_code(std::errc::no_such_file_or_directory),
            "No such file or directory" },
        { dir.path(), std::make_error_code(std::errc::is_a_directory), "Is a directory" },
        { fifo, leafwright::FileErrc::NotRegularFile, "not a regular file" }, // never waits for a writer
    };
    for (const Case& c : cases) {
        try {
            leafwright::ReadFileBytes(c.file);
            ADD_FAILURE() << c.file;
        } catch (const LeafwrightError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + c.file.string() + "\": " + c.reason);
            EXPECT_EQ(e.file(), c.file);
            EXPECT_EQ(e.code(), c.code) << c.file;
        }
    }
    // A missing file gives an empty optional from ReadFileMapped, where ReadFileBytes throws.
    EXPECT_FALSE(leafwright::ReadFileMapped(dir / "nothing").has_value());
}

TEST(FileIo, ReadingStopsAtTheLimit)
{
    TempFolder dir;
    WriteBytes(dir / "f", std::string(100, 'x'));
    // The limit is inclusive: a 100-byte file reads with a limit of 100 but fails with TooLarge at
    // 99. The default limit is at least 100.
    EXPECT_EQ(leafwright::ReadFileBytes(dir / "f", 100), std::string(100, 'x'));
    EXPECT_EQ(leafwright::ReadFileBytes(dir / "f"), std::string(100, 'x'));
    try {
        leafwright::ReadFileBytes(dir / "f", 99);
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(e.code(), leafwright::FileErrc::TooLarge);
    }
    const std::optional<leafwright::MappedFile> whole = leafwright::ReadFileMapped(dir / "f");
    ASSERT_TRUE(whole.has_value());
    // The mapped result carries its bytes in buffer and their count in size.
    EXPECT_EQ(std::string(whole->buffer.data(), whole->size), std::string(100, 'x'));
}

TEST(AtomicFile, CommitReplacesRollbackLeavesNoTrace)
{
    TempFolder dir;
    const fs::path file = dir / "data.ini";
    WriteBytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Lists the folder sorted, so any temporary or backup file left behind would show up in the
    // comparisons.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path()))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    {
        leafwright::AtomicFile f(file);
        f.Write("never ");
        // 3 << 20 is 3 MiB, more than the buffer holds, so some bytes have already left memory
        // when the object is dropped. Rollback must still leave only the old file.
        f.Write(std::string(3 << 20, 'y')); // past the buffer
    }
    EXPECT_EQ(ReadBytes(file), "old");
    EXPECT_EQ(names(), std::vector<std::string> { "data.ini" });

    {
        leafwright::AtomicFile f(file);
        f.Write("new ");
        f.Write("content");
        // Commit(true) keeps the previous content as data.ini.bak. The new file keeps the 0640
        // mode the old one had.
        f.Commit(true);
    }
    EXPECT_EQ(ReadBytes(file), "new content");
    EXPECT_EQ(ReadBytes(dir / "data.ini.bak"), "old");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(names(), (std::vector<std::string> { "data.ini", "data.ini.bak" }));

    // A file the user made read-only stays as it is, even for root.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    try {
        // Mode bits do not stop root, so this refusal depends on AtomicFile checking the mode
        // itself. It throws from the constructor, before any write.
        leafwright::AtomicFile f(file);
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::errc::permission_denied));
        EXPECT_EQ(e.file(), file);
    }
    EXPECT_EQ(ReadBytes(file), "new content");
}
