/*
 * Checks the FileUtils helpers in three groups: path splitting and normalising on plain strings,
 * then existence, size, folder creation, rename, delete and copy inside a TempFolder, then what
 * copies and whole-file replacements leave behind when a write fails part-way. The failures are
 * forced two ways: TSmallDisk is a filled tmpfs that gives ENOSPC, and TFileSizeLimit is a lowered
 * RLIMIT_FSIZE that gives EFBIG. The full-disk halves run only when TSmallDisk reports Ready, and
 * otherwise print why. FilesIn compares a folder's whole contents, so a leftover temporary or
 * partial file beside the target fails the test.
 */
#include "platform/core/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>

#include "FullDiskSupport.h"
#include "TextTestSupport.h"

TEST(FilePaths, Parts) {
    // A trailing slash yields an empty name. ExtractFileDir drops the trailing slash except when
    // the root stands alone, so "/root.ini" gives "/".
    struct Case { const char* path; const char* name; const char* fpath; const char* dir; const char* ext; };
    const Case cases[] = {
        {"/a/b/c.txt", "c.txt", "/a/b/", "/a/b", ".txt"},
        {"c.tar.gz", "c.tar.gz", "", "", ".gz"},
        {"/a.d/noext", "noext", "/a.d/", "/a.d", ""},
        {"/root.ini", "root.ini", "/", "/", ".ini"},
        {"dir/", "", "dir/", "dir", ""},
    };
    for (const auto& c : cases) {
        // One loop checks every row, so each failure is tagged with the path of its row.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.name, ExtractFileName(c.path));
        EXPECT_EQ(c.fpath, ExtractFilePath(c.path));
        EXPECT_EQ(c.dir, ExtractFileDir(c.path));
        EXPECT_EQ(c.ext, ExtractFileExt(c.path));
    }
    EXPECT_EQ("/a/b.bak", ChangeFileExt("/a/b.txt", ".bak"));
    // Only the last component counts: the dot in the folder "a.d" is not taken as an extension, so
    // the new one is appended.
    EXPECT_EQ("/a.d/b.bak", ChangeFileExt("/a.d/b", ".bak"));
    EXPECT_EQ("/a/b", ChangeFileExt("/a/b.txt", ""));
    EXPECT_EQ("/a/", IncludeTrailingPathDelimiter("/a"));
    EXPECT_EQ("/a/", IncludeTrailingPathDelimiter("/a/"));
    EXPECT_EQ("/a", ExcludeTrailingPathDelimiter("/a/"));
    // The root stays "/" rather than becoming empty.
    EXPECT_EQ("/", ExcludeTrailingPathDelimiter("/"));
}

TEST(FilePaths, ExpandFileName) {
    EXPECT_EQ("/a/c", ExpandFileName("/a/b/../c"));
    // "./" and doubled slashes collapse, but the trailing slash is kept.
    EXPECT_EQ("/a/b/", ExpandFileName("/a/./b//"));
    // ".." above the root stays at the root.
    EXPECT_EQ("/", ExpandFileName("/.."));
    char cwd[4096];
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));
    // A relative name is resolved against the current directory, which getcwd supplies here.
    EXPECT_EQ(IncludeTrailingPathDelimiter(cwd) + "x.ini", ExpandFileName("x.ini"));
}

TEST(FileOps, ExistsCreateDeleteRename) {
    TempFolder tmp;
    const std::string f = tmp / "a.txt";
    EXPECT_FALSE(FileExists(f));
    // FileSize reports -1 for a missing file rather than 0.
    EXPECT_EQ(-1, FileSize(f));
    WriteAll(f, "hello");
    EXPECT_TRUE(FileExists(f));
    EXPECT_FALSE(DirectoryExists(f));
    EXPECT_EQ(5, FileSize(f));
    EXPECT_FALSE(FileExists(tmp.Path()));  // a folder is not a file
    EXPECT_TRUE(DirectoryExists(tmp.Path()));

    // Every missing level is made in one call, and a trailing slash is accepted.
    EXPECT_TRUE(ForceDirectories(tmp / "x/y/z/"));
    EXPECT_TRUE(DirectoryExists(tmp / "x/y/z"));
    EXPECT_FALSE(ForceDirectories(f + "/sub"));  // a file is in the way

    WriteAll(tmp / "b.txt", "other");
    EXPECT_FALSE(RenameFile(f, tmp / "b.txt"));  // never overwrites
    EXPECT_EQ("other", ReadAll(tmp / "b.txt"));
    EXPECT_TRUE(RenameFile(f, tmp / "c.txt"));
    EXPECT_FALSE(FileExists(f));
    EXPECT_TRUE(DeleteFile(tmp / "c.txt"));
    // The second delete returns false because nothing is left to delete.
    EXPECT_FALSE(DeleteFile(tmp / "c.txt"));
}

TEST(FileOps, CopyFileTo) {
    TempFolder tmp;
    std::string big(200000, 'q');
    // An embedded NUL byte shows the copy is binary and not cut short at a zero byte.
    big[12345] = '\0';
    WriteAll(tmp / "src", big);
    EXPECT_TRUE(CopyFileTo(tmp / "src", tmp / "dst"));
    EXPECT_EQ(big, ReadAll(tmp / "dst"));
    WriteAll(tmp / "dst", "keep");
    // By default an existing target is refused and left untouched; passing false as the third
    // argument allows the overwrite below.
    EXPECT_FALSE(CopyFileTo(tmp / "src", tmp / "dst"));
    EXPECT_EQ("keep", ReadAll(tmp / "dst"));
    EXPECT_TRUE(CopyFileTo(tmp / "src", tmp / "dst", false));
    EXPECT_EQ(big, ReadAll(tmp / "dst"));
    // A missing source fails without creating the target.
    EXPECT_FALSE(CopyFileTo(tmp / "missing", tmp / "new"));
    EXPECT_FALSE(FileExists(tmp / "new"));
    EXPECT_FALSE(CopyFileTo(tmp / "src", tmp / "nofolder/dst"));
}

namespace {

// Every file of a folder but the filler, with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != "filler") files[e.path().filename().string()] = ReadAll(e.path().string());
    return files;
}

}  // namespace

// A copy that cannot be written whole (a full disk, a file the process may
// not make that long) fails with the cause in errno and leaves an older
// target byte for byte, with nothing beside it.
TEST(FileOps, AFailedCopyKeepsTheOlderTarget) {
    const std::string big(8 * 1024, 'b'), older = "older backup\r\n";
    {
        TSmallDisk disk(32);
        if (disk.Ready()) {
            WriteAll(disk.Dir() + "names.bak", older);
            // Fill runs after the old target is written, so the target already sits on the disk
            // and only the new copy meets ENOSPC.
            ASSERT_TRUE(disk.Fill());
            TempFolder source;
            // The source lives in a separate temporary folder off the small disk, so reading it is
            // unaffected.
            WriteAll(source / "names.csv", big);
            // errno is cleared so the check below sees only the value set by this copy.
            errno = 0;
            EXPECT_FALSE(CopyFileTo(source / "names.csv", disk.Dir() + "names.bak", false));
            EXPECT_EQ(ENOSPC, errno);
            EXPECT_EQ((std::map<std::string, std::string>{{"names.bak", older}}), FilesIn(disk.Dir()));
        } else {
            std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
        }
    }
    TempFolder tmp;
    WriteAll(tmp / "names.csv", big);
    WriteAll(tmp / "names.bak", older);
    {
        // The 8 KiB source passes 1000 bytes, so the write fails with EFBIG; the limit and the
        // ignored SIGXFSZ are restored when the block ends.
        TFileSizeLimit limit(1000);
        errno = 0;
        EXPECT_FALSE(CopyFileTo(tmp / "names.csv", tmp / "names.bak", false));
        EXPECT_EQ(EFBIG, errno);
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"names.bak", older}, {"names.csv", big}}), FilesIn(tmp.Path()));
}

// A replace that cannot be written (a full disk, a file the process may not
// make that long) reports the error and leaves the old file byte for byte,
// with nothing beside it; one that can be written replaces it whole.
TEST(FileOps, ReplaceFileContentsKeepsTheOldFileWhenTheWriteFails) {
    const std::string old = "old content\r\n";
    const std::string big(64 * 1024, 'n');
    {
        TSmallDisk disk(32);
        if (disk.Ready()) {
            const std::string path = disk.Dir() + "saved.tsf";
            WriteAll(path, old);
            ASSERT_TRUE(disk.Fill());
            // ReplaceFileContents returns an errno value rather than a bool: 0 on success, the
            // cause otherwise.
            EXPECT_EQ(ENOSPC, ReplaceFileContents(path, big));
            EXPECT_EQ((std::map<std::string, std::string>{{"saved.tsf", old}}), FilesIn(disk.Dir()));
        } else {
            std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
        }
    }
    TempFolder tmp;
    const std::string path = tmp / "saved.tsf";
    WriteAll(path, old);
    ::chmod(path.c_str(), 0640);
    {
        TFileSizeLimit limit(1000);
        EXPECT_EQ(EFBIG, ReplaceFileContents(path, big));
    }
    // This is checked after the limit is lifted, and the old content must still be there
    // unchanged.
    EXPECT_EQ((std::map<std::string, std::string>{{"saved.tsf", old}}), FilesIn(tmp.Path()));

    // A write that fits replaces the content whole and leaves no second file.
    EXPECT_EQ(0, ReplaceFileContents(path, "new"));
    EXPECT_EQ((std::map<std::string, std::string>{{"saved.tsf", "new"}}), FilesIn(tmp.Path()));
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777u);  // the old file's permissions

    // Through a link the link's target is replaced and the link stays.
    ASSERT_EQ(0, ::symlink("saved.tsf", (tmp / "link.tsf").c_str()));
    EXPECT_EQ(0, ReplaceFileContents(tmp / "link.tsf", "linked"));
    // The link itself is kept, and its target, saved.tsf, holds the new content.
    EXPECT_TRUE(std::filesystem::is_symlink(tmp / "link.tsf"));
    EXPECT_EQ("linked", ReadAll(path));
    // A missing folder is reported as ENOENT instead of being created.
    EXPECT_EQ(ENOENT, ReplaceFileContents(tmp / "no/such/folder/x", "x"));
    // A device path is accepted and reports success.
    EXPECT_EQ(0, ReplaceFileContents("/dev/null", "x"));
}
