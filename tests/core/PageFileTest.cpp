/*
 * Checks WritePageFile and ReadWholeFile from outside. Each write must leave the named path
 * holding exactly the given bytes, whatever stood there before: a longer or shorter file, a
 * symbolic link, a hard link or a pipe. Each failure must throw a LeafwrightError whose message
 * quotes the path and the system's error text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "builder/PageFile.h"

namespace fs = std::filesystem;

TEST(PageFile, ReplacesWhateverHadTheName)
{
    TempFolder dir;
    const fs::path page = dir / "site/p1.html";
    fs::create_directories(page.parent_path());

    // Growing, shrinking and then emptying the same file shows that no bytes of earlier contents
    // survive past the new end.
    WritePageFile(page, "a new page");
    EXPECT_EQ(ReadBytes(page), "a new page");
    WritePageFile(page, "shorter");
    EXPECT_EQ(ReadBytes(page), "shorter");
    WritePageFile(page, std::string(10000, 'x'));
    EXPECT_EQ(ReadBytes(page), std::string(10000, 'x'));
    WritePageFile(page, "");
    EXPECT_EQ(ReadBytes(page), "");

    // A link never carries the write through to another file.
    WriteBytes(dir / "elsewhere.txt", "keep me");
    const fs::path linked = dir / "site/p2.html";
    fs::create_symlink(dir / "elsewhere.txt", linked);
    WritePageFile(linked, "page two");
    EXPECT_FALSE(fs::is_symlink(linked));
    EXPECT_EQ(ReadBytes(linked), "page two");
    EXPECT_EQ(ReadBytes(dir / "elsewhere.txt"), "keep me");

    const fs::path hard = dir / "site/p3.html";
    // A hard link shares its inode with elsewhere.txt, so writing into that inode would change
    // both names; the last check shows the shared file kept its bytes.
    fs::create_hard_link(dir / "elsewhere.txt", hard);
    WritePageFile(hard, "page three");
    EXPECT_EQ(ReadBytes(hard), "page three");
    EXPECT_EQ(ReadBytes(dir / "elsewhere.txt"), "keep me");

    // A pipe of that name is replaced, not opened (which would wait for a reader).
    const fs::path pipe = dir / "site/p4.html";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    WritePageFile(pipe, "page four");
    EXPECT_EQ(ReadBytes(pipe), "page four");
}

TEST(PageFile, FailuresNameTheFile)
{
    TempFolder dir;
    // A non-empty folder holds the page's name, so the write fails with the system's "Is a
    // directory" text.
    fs::create_directories(dir / "p1.html/inside");
    try {
        WritePageFile(dir / "p1.html", "x");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot write file \"" + (dir / "p1.html").string() + "\": Is a directory");
        // The error carries the path on its own as well as inside its message.
        EXPECT_EQ(e.file(), dir / "p1.html");
    }
    try {
        // The parent folder does not exist; only the system's part of the message is checked here.
        WritePageFile(dir / "missing/p1.html", "x");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    try {
        // Reading fails in the same form, with "read" in place of "write".
        ReadWholeFile(dir / "nothing.html");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot read file \"" + (dir / "nothing.html").string() + "\": No such file or directory");
    }
}
