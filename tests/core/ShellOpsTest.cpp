/*
 * Tests the silent file helpers. CopyFileSilently must fully overwrite an existing target, leave
 * its source alone, and on bad input return false without altering or creating files.
 * DeleteFolderSilently must remove a whole tree, spare what sits beside it, and report false when
 * the folder is already gone.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/ShellOps.h"

using namespace leafwright;

namespace fs = std::filesystem;

TEST(ShellOps, CopyReplacesAnExistingTarget)
{
    TempFolder tmp;
    WriteBytes(tmp / "logo.png", "new logo");
    // The old content is longer than the new, so a copy that overwrote without truncating would
    // leave a tail here and fail the check below.
    WriteBytes(tmp / "site/Images/logo.png", "old logo, longer than the new one");
    EXPECT_TRUE(CopyFileSilently(tmp / "logo.png", tmp / "site/Images/logo.png"));
    EXPECT_EQ(ReadBytes(tmp / "site/Images/logo.png"), "new logo");
    // The source is unchanged, so this is a copy and not a move.
    EXPECT_EQ(ReadBytes(tmp / "logo.png"), "new logo");
}

TEST(ShellOps, FailedCopiesReportFalseAndLoseNothing)
{
    TempFolder tmp;
    WriteBytes(tmp / "logo.png", "logo");
    WriteBytes(tmp / "target.png", "kept");
    fs::create_directory(tmp / "folder");

    EXPECT_FALSE(CopyFileSilently(tmp / "missing.png", tmp / "target.png"));
    EXPECT_EQ(ReadBytes(tmp / "target.png"), "kept");
    // A file copied onto itself must not be emptied on the way.
    EXPECT_FALSE(CopyFileSilently(tmp / "logo.png", tmp / "logo.png"));
    EXPECT_EQ(ReadBytes(tmp / "logo.png"), "logo");
    // The target's parent folders do not exist, and the copy is expected to fail.
    EXPECT_FALSE(CopyFileSilently(tmp / "logo.png", tmp / "no/such/folder/logo.png"));
    // A folder is refused as a source, and no target appears in its place.
    EXPECT_FALSE(CopyFileSilently(tmp / "folder", tmp / "copy"));
    EXPECT_FALSE(fs::exists(tmp / "copy"));
}

TEST(ShellOps, DeleteRemovesTheFolderWithEverythingInIt)
{
    TempFolder tmp;
    WriteBytes(tmp / "Temp/Temp.txt", "text");
    WriteBytes(tmp / "Temp/deep/er/file", "x");
    WriteBytes(tmp / "beside.txt", "stays");
    EXPECT_TRUE(DeleteFolderSilently(tmp / "Temp"));
    EXPECT_FALSE(fs::exists(tmp / "Temp"));
    EXPECT_EQ(ReadBytes(tmp / "beside.txt"), "stays");
    // Nothing there to delete: a failure, reported and nothing else.
    EXPECT_FALSE(DeleteFolderSilently(tmp / "Temp"));
}
