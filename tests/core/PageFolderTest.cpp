/*
 * Checks PageFolder, which writes pages by name into one folder, and PageFileQueue, which passes
 * pages on to a PageFolder either at once or in the background. Write returns whether it had to
 * write, and Holds reports whether a name already holds given bytes; file stamps tell real writes
 * from skipped ones. Names that reach beyond the folder, and subfolders that are symbolic links,
 * raise LeafwrightError, both before and after Stage. The queue writes in the order pages are put,
 * counts written and untouched pages, and stops at its first failure.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "base/LeafwrightError.h"
#include "output/PageFileQueue.h"
#include "output/PageFolder.h"

namespace fs = std::filesystem;
using leafwright::LeafwrightError;
using leafwright::PageFileQueue;
using leafwright::PageFolder;

namespace {

// Identity and whole-second modification time of a file, taken before and after a write.
struct Stamp {
    // An unchanged inode shows the file was written in place rather than replaced.
    ino_t inode = 0;
    long long seconds = 0;
};

// The file's inode and modification time, after setting the time a day back when `age` is
// set: a write within the same second still shows.
Stamp StampOf(const fs::path& file, bool age = false)
{
    // lstat and AT_SYMLINK_NOFOLLOW act on the name itself, so a link would be aged and stamped
    // rather than its target.
    if (age) {
        struct stat st { };
        EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
        // Access time is kept; modification time moves back a day with nanoseconds zeroed, so any
        // later write changes the seconds value.
        const timespec times[2] = { st.st_atim, { st.st_mtim.tv_sec - 86400, 0 } };
        EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
    }
    struct stat st { };
    EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
    return { st.st_ino, static_cast<long long>(st.st_mtim.tv_sec) };
}

} // namespace

TEST(PageFolder, WritesOnlyWhatChanges)
{
    TempFolder dir;
    PageFolder folder(dir.path());
    const fs::path page = dir / "p1.html";

    // The first write creates the file, so it counts as a change.
    EXPECT_TRUE(folder.Write("p1.html", "a new page"));
    EXPECT_EQ(ReadBytes(page), "a new page");

    // Each row: the bytes written next, whether the file changes. A changed file is written in
    // place: it keeps its inode.
    const struct {
        std::string bytes;
        bool changes;
    } rows[] = {
        { "a new page", false },
        { "a new PAGE", true }, // the same length
        { "shorter", true },
        { "shorter", false },
        { std::string(10000, 'x'), true },
        { std::string(9999, 'x') + "y", true },
        { "", true },
        { "", false },
    };
    // The file is aged before each row, so equal seconds afterwards prove Write skipped it; for
    // example "a new PAGE" has the same ten bytes of length as "a new page" yet must still be
    // written.
    for (const auto& row : rows) {
        const Stamp before = StampOf(page, true);
        EXPECT_EQ(folder.Write("p1.html", row.bytes), row.changes) << row.bytes.size();
        EXPECT_EQ(ReadBytes(page), row.bytes);
        const Stamp after = StampOf(page);
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(after.seconds == before.seconds, !row.changes) << row.bytes.size();
        // Holds is true after every row, whether the bytes were written or skipped.
        EXPECT_EQ(folder.Holds("p1.html", row.bytes), true);
    }
    // Holds is false for different bytes, and for a missing file even when the wanted bytes are
    // empty.
    EXPECT_FALSE(folder.Holds("p1.html", "x"));
    EXPECT_FALSE(folder.Holds("missing.html", ""));
}

TEST(PageFolder, NeverWritesThroughToAnotherFile)
{
    TempFolder dir;
    fs::create_directories(dir / "site");
    PageFolder folder(dir / "site");
    WriteBytes(dir / "elsewhere.txt", "same");

    // A link or a hard link holding the very bytes is still replaced by a file of its own.
    fs::create_symlink(dir / "elsewhere.txt", dir / "site/p1.html");
    // Holds is false for a link whose target has the very bytes, so Write still writes and returns
    // true.
    EXPECT_FALSE(folder.Holds("p1.html", "same"));
    EXPECT_TRUE(folder.Write("p1.html", "same"));
    EXPECT_FALSE(fs::is_symlink(dir / "site/p1.html"));
    EXPECT_EQ(ReadBytes(dir / "site/p1.html"), "same");

    // A hard link is a regular file sharing the inode of elsewhere.txt; writing it in place would
    // change both, and the last check shows elsewhere.txt kept "same".
    fs::create_hard_link(dir / "elsewhere.txt", dir / "site/p2.html");
    EXPECT_TRUE(folder.Write("p2.html", "page two"));
    EXPECT_EQ(ReadBytes(dir / "site/p2.html"), "page two");
    EXPECT_EQ(ReadBytes(dir / "elsewhere.txt"), "same");

    // A pipe is replaced, never opened (which would wait for a writer or a reader).
    ASSERT_EQ(::mkfifo((dir / "site/p3.html").c_str(), 0644), 0);
    // Holds on a pipe answers false without blocking, even for empty bytes.
    EXPECT_FALSE(folder.Holds("p3.html", ""));
    EXPECT_TRUE(folder.Write("p3.html", "page three"));
    EXPECT_EQ(ReadBytes(dir / "site/p3.html"), "page three");
}

// Only files of the folder itself are written: a name that would reach another folder is an
// error naming it, and so is a folder inside that is a link, staged or not.
TEST(PageFolder, NeverWritesOutsideItself)
{
    TempFolder dir;
    fs::create_directories(dir / "site" / "sub");
    WriteBytes(dir / "outside.html", "keep");
    PageFolder folder(dir / "site");
    // Both rounds, first unstaged and then staged, must reject the same names.
    for (const bool staged : { false, true }) {
        if (staged)
            folder.Stage();
        // Names go up, are absolute, sit in a subfolder, are empty or are dot entries. Joining an
        // absolute name with a path yields that name alone, so its message quotes the absolute
        // path.
        for (const std::string& name : std::vector<std::string> {
                 "../outside.html", (dir / "outside.html").string(), "sub/p1.html", "", ".", ".." }) {
            SCOPED_TRACE(name);
            try {
                folder.Write(name, "x");
                FAIL() << "no error";
            } catch (const LeafwrightError& e) {
                EXPECT_EQ(std::string(e.what()),
                    "Cannot write file \"" + (dir / "site" / name).string() + "\": Invalid argument");
            }
        }
        folder.Commit();
    }
    EXPECT_EQ(ReadBytes(dir / "outside.html"), "keep");
    // FilesUnder finds nothing under site, so no round left anything behind.
    EXPECT_EQ(FilesUnder(dir / "site"), (std::map<std::string, std::string> {}));

    // A PageFolder opened from its parent writes names under its own subfolder.
    PageFolder sub(folder, "sub");
    EXPECT_TRUE(sub.Write("p1.html", "inside"));
    EXPECT_EQ(ReadBytes(dir / "site" / "sub" / "p1.html"), "inside");
    // This link points back up to the temporary folder; opening it as a subfolder fails with its
    // own message.
    fs::create_directory_symlink(dir.path(), dir / "site" / "link");
    try {
        PageFolder link(folder, "link");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot open folder \"" + (dir / "site" / "link").string()
                + "\": it is a symbolic link; only a folder of the site's own is written into");
    }
}

TEST(PageFolder, FailuresNameTheFile)
{
    TempFolder dir;
    // The same non-empty folder case as for WritePageFile, now through PageFolder.
    fs::create_directories(dir / "p1.html/inside");
    PageFolder folder(dir.path());
    try {
        folder.Write("p1.html", "x");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot write file \"" + (dir / "p1.html").string() + "\": Is a directory");
        EXPECT_EQ(e.file(), dir / "p1.html");
    }
    try {
        // The folder must exist when the PageFolder is built; the error comes from the
        // constructor.
        PageFolder missing(dir / "missing");
        FAIL() << "no error";
    } catch (const LeafwrightError& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot open folder \"" + (dir / "missing").string() + "\": No such file or directory");
    }
}

TEST(PageFileQueue, WritesInOrderAndStopsAtTheFirstFailure)
{
    // Both modes must give the same counts, order and failure.
    for (const bool background : { false, true }) {
        SCOPED_TRACE(background ? "background" : "at once");
        TempFolder dir;
        // p2.html already holds its bytes, so of 300 pages 299 are written and one is counted
        // untouched.
        WriteBytes(dir / "p2.html", "page 2");
        PageFolder folder(dir.path());
        {
            PageFileQueue queue(folder, background);
            for (int i = 1; i <= 300; ++i)
                queue.Put("p" + std::to_string(i) + ".html", "page " + std::to_string(i));
            queue.Finish();
            EXPECT_EQ(queue.WrittenCount(), 299u);
            EXPECT_EQ(queue.UntouchedCount(), 1u);
        }
        EXPECT_EQ(ReadBytes(dir / "p300.html"), "page 300");

        // Page 150 can't be written: the pages before it are, none after it.
        fs::create_directories(dir / "q150.html/inside");
        // A fresh queue on the same folder; the try covers both Put and Finish, so the test holds
        // wherever the error surfaces.
        PageFileQueue queue(folder, background);
        std::string error;
        try {
            for (int i = 1; i <= 300; ++i)
                queue.Put("q" + std::to_string(i) + ".html", "page " + std::to_string(i));
            queue.Finish();
        } catch (const LeafwrightError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "Cannot write file \"" + (dir / "q150.html").string() + "\": Is a directory");
        EXPECT_TRUE(queue.Failed());
        // Once the queue has failed, a further Finish throws again instead of succeeding.
        EXPECT_THROW(queue.Finish(), LeafwrightError);
        EXPECT_EQ(ReadBytes(dir / "q149.html"), "page 149");
        // No page after q150 exists, so the queue stopped at the failure rather than skipping it.
        for (int i = 151; i <= 300; ++i)
            EXPECT_FALSE(fs::exists(dir / ("q" + std::to_string(i) + ".html"))) << i;
    }
}
