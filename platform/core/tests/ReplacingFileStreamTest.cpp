#include "platform/core/ReplacingFileStream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <map>
#include <vector>

#include "FullDiskSupport.h"
#include "TextTestSupport.h"

namespace {

// Every file of a folder but the filler, hidden ones included, with its bytes.
std::map<std::string, std::string> FilesBeside(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != "filler") files[e.path().filename().string()] = ReadAll(e.path().string());
    return files;
}

// What writing `bytes` over fileName raised; "" when it succeeded.
std::string WriteFails(const std::string& fileName, const std::string& bytes) {
    try {
        WriteWholeFile(fileName, bytes);
        return {};
    } catch (const EFileWriteError& e) {
        return e.Message;
    }
}

}  // namespace

// Until Commit the target holds what it held; a stream dropped uncommitted
// (an error on the way) leaves nothing beside it; what was written may be
// read back and patched before it takes the target's place.
TEST(ReplacingFileStream, TheTargetChangesOnlyAtCommit) {
    TempFolder tmp;
    const std::string path = tmp / "report.pdf";
    WriteAll(path, "older");
    {
        TReplacingFileStream out(path);
        out.WriteBuffer("new bytes", 9);
        EXPECT_EQ(ReadAll(path), "older");
        EXPECT_EQ(FilesBeside(tmp.Path()).size(), 2u);  // the target and the hidden file beside it
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"report.pdf", "older"}}), FilesBeside(tmp.Path()));

    TReplacingFileStream out(path);
    out.WriteBuffer("count=??;", 9);
    out.SetPosition(6);
    out.WriteBuffer("42", 2);
    out.SetPosition(0);
    char back[9];
    out.ReadBuffer(back, 9);
    EXPECT_EQ(std::string(back, 9), "count=42;");
    out.Commit();
    EXPECT_TRUE(out.Committed());
    EXPECT_EQ((std::map<std::string, std::string>{{"report.pdf", "count=42;"}}), FilesBeside(tmp.Path()));

    // Finished, the whole file waits beside the target, closed: nothing
    // more can be written, and it is put in place at Commit or dropped.
    {
        TReplacingFileStream finished(path);
        finished.WriteBuffer("page", 4);
        finished.Finish();
        EXPECT_EQ(FilesBeside(tmp.Path()).size(), 2u);
        EXPECT_THROW(finished.WriteBuffer("more", 4), EFileWriteError);
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"report.pdf", "count=42;"}}), FilesBeside(tmp.Path()));
    TReplacingFileStream page(path);
    page.WriteBuffer("page", 4);
    page.Finish();
    EXPECT_EQ(ReadAll(path), "count=42;");
    page.Commit();
    EXPECT_EQ((std::map<std::string, std::string>{{"report.pdf", "page"}}), FilesBeside(tmp.Path()));
}

// A file that cannot be written says which file and why in plain words,
// and an older file stays byte for byte, with nothing left beside it.
TEST(ReplacingFileStream, AFailedWriteNamesTheFileAndTheCause) {
    const std::string old = "an older export\r\n";
    const std::string big(96 * 1024, 'n');
    {
        TSmallDisk disk(32);
        if (disk.Ready()) {
            const std::string path = disk.Dir() + "scores.txt";
            WriteAll(path, old);
            ASSERT_TRUE(disk.Fill());
            EXPECT_EQ(WriteFails(path, big),
                      "Cannot write file \"" + path + "\". The disk is full. The file was left as it was.");
            EXPECT_EQ((std::map<std::string, std::string>{{"scores.txt", old}}), FilesBeside(disk.Dir()));
            // A new file on the full disk: nothing of it is left.
            EXPECT_EQ(WriteFails(disk.Dir() + "new.txt", big),
                      "Cannot write file \"" + disk.Dir() + "new.txt\". The disk is full.");
            ASSERT_EQ(::mount(nullptr, disk.Dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
            EXPECT_EQ(WriteFails(path, "x"),
                      "Cannot write file \"" + path + "\". The folder is read-only. The file was left as it was.");
            EXPECT_EQ((std::map<std::string, std::string>{{"scores.txt", old}}), FilesBeside(disk.Dir()));
        } else {
            std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
        }
    }
    TempFolder tmp;
    EXPECT_EQ(WriteFails(tmp / "no/such/x.txt", "x"),
              "Cannot write file \"" + tmp / "no/such/x.txt" + "\". The folder does not exist.");
    ASSERT_EQ(::mkdir((tmp / "folder").c_str(), 0755), 0);
    EXPECT_EQ(WriteFails(tmp / "folder", "x"), "Cannot write file \"" + tmp / "folder" + "\". That name is a folder.");
    WriteAll(tmp / "kept.txt", old);
    {
        TFileSizeLimit limit(1000);
        EXPECT_EQ(WriteFails(tmp / "kept.txt", big), "Cannot write file \"" + tmp / "kept.txt" +
                                                        "\". The file is larger than the system allows. The file was "
                                                        "left as it was.");
    }
    std::filesystem::remove(tmp / "folder");
    EXPECT_EQ((std::map<std::string, std::string>{{"kept.txt", old}}), FilesBeside(tmp.Path()));
}

namespace {

// What a write of bytes raised, then what each later call on the same
// stream raised (or "" when it did not), as a clean-up makes them.
std::vector<std::string> FailuresAfterAFailedWrite(const std::string& fileName, const std::string& bytes) {
    std::vector<std::string> said;
    TReplacingFileStream out(fileName);
    const auto run = [&](const std::function<void()>& call) {
        try {
            call();
            said.push_back({});
        } catch (const EFileWriteError& e) {
            said.push_back(e.Message);
        }
    };
    run([&] { out.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size())); });
    run([&] { out.WriteBuffer("tail", 4); });
    run([&] { out.SetSize(0); });
    run([&] { out.Finish(); });
    run([&] { out.Commit(); });
    EXPECT_FALSE(out.Committed());
    return said;
}

}  // namespace

// The first failure of a stream is the one it reports: a clean-up that
// writes again, truncates, finishes or commits after it hears of the same
// cause, not of the closed file the failure left behind.
TEST(ReplacingFileStream, EveryCallAfterAFailureReportsTheFirstCause) {
    const std::string old = "an older export\r\n";
    const std::string big(96 * 1024, 'n');
    {
        TSmallDisk disk(32);
        if (disk.Ready()) {
            const std::string path = disk.Dir() + "scores.txt";
            WriteAll(path, old);
            ASSERT_TRUE(disk.Fill());
            const std::string full = "Cannot write file \"" + path + "\". The disk is full. The file was left as it was.";
            EXPECT_EQ(FailuresAfterAFailedWrite(path, big), std::vector<std::string>(5, full));
            EXPECT_EQ((std::map<std::string, std::string>{{"scores.txt", old}}), FilesBeside(disk.Dir()));
        } else {
            std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
        }
    }
    TempFolder tmp;
    WriteAll(tmp / "kept.txt", old);
    {
        TFileSizeLimit limit(1000);
        const std::string tooLarge = "Cannot write file \"" + tmp / "kept.txt" +
                                     "\". The file is larger than the system allows. The file was left as it was.";
        EXPECT_EQ(FailuresAfterAFailedWrite(tmp / "kept.txt", big), std::vector<std::string>(5, tooLarge));
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"kept.txt", old}}), FilesBeside(tmp.Path()));
}

namespace {

// A process that starts a save of target, writes part of it and waits
// there, as a save does when the power goes: its pid once it has written.
pid_t StartASaveThatHangs(const std::string& target) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        TReplacingFileStream out(target);
        const std::string half(10000, 'h');
        out.WriteBuffer(half.data(), static_cast<Integer>(half.size()));
        const ssize_t told = ::write(ready[1], "r", 1);
        (void)told;
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const ssize_t got = child > 0 ? ::read(ready[0], &c, 1) : -1;
    ::close(ready[0]);
    return got == 1 ? child : -1;
}

void KillNine(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

int HiddenFilesIn(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".~") != std::string::npos) ++n;
    return n;
}

}  // namespace

// A save killed half-way (kill -9) leaves its hidden file; the next save
// of that file, or a clean-up of the folder at the next start, removes it.
// The hidden file of a save still running is never touched, nor a file
// that only looks a little like one.
TEST(ReplacingFileStream, FilesOfKilledSavesAreRemovedOthersKept) {
    TempFolder tmp;
    const std::string target = tmp / "Monday.tsf";
    WriteAll(target, "old");
    WriteAll(tmp / ".notes.~draft", "the user's");
    WriteAll(tmp / ".Monday.tsf.~12x-1", "the user's too");

    const pid_t running = StartASaveThatHangs(target);
    ASSERT_GT(running, 0);
    EXPECT_EQ(HiddenFilesIn(tmp.Path()), 3);
    EXPECT_EQ(RemoveStaleTemporaries(tmp.Path()), 0);
    WriteWholeFile(tmp / "other.txt", "x");  // a save beside it meanwhile
    EXPECT_EQ(HiddenFilesIn(tmp.Path()), 3) << "the hidden file of a running save was removed";
    KillNine(running);
    EXPECT_EQ(HiddenFilesIn(tmp.Path()), 3);

    // The next save of that file.
    WriteWholeFile(target, "new");
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(HiddenFilesIn(tmp.Path()), 2);

    // The next start: every killed save's file in the folder.
    for (int k = 0; k < 3; ++k) {
        const pid_t killed = StartASaveThatHangs(tmp / ("file" + std::to_string(k) + ".pdf"));
        ASSERT_GT(killed, 0);
        KillNine(killed);
    }
    EXPECT_EQ(HiddenFilesIn(tmp.Path()), 5);
    EXPECT_EQ(RemoveStaleTemporaries(tmp.Path()), 3);
    EXPECT_EQ((std::map<std::string, std::string>{{"Monday.tsf", "new"},
                                                  {"other.txt", "x"},
                                                  {".notes.~draft", "the user's"},
                                                  {".Monday.tsf.~12x-1", "the user's too"}}),
              FilesBeside(tmp.Path()));
}

namespace {

// Every file under dir (folders as "name/"), hidden ones included, with its
// bytes; the filler of a small disk left out.
std::map<std::string, std::string> Tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = std::filesystem::relative(e.path(), dir).string();
        if (name == "filler") continue;
        files[e.is_directory() ? name + "/" : name] = e.is_directory() ? "" : ReadAll(e.path().string());
    }
    return files;
}

// A report of `pages` pages written as a set into dir ("st1.html", ...,
// each `pageBytes` long) with a picture in "st_files"; beforeCommit runs
// once every file is written. What it raised, "" when it was written.
std::string WriteReportSet(const std::string& dir, int pages, std::size_t pageBytes,
                           const std::function<void()>& beforeCommit = {}) {
    try {
        TReplacingFileSet set(dir + "st.html");
        for (int p = 1; p <= pages; ++p) {
            TStream& page = set.Open(dir + "st" + std::to_string(p) + ".html");
            const std::string bytes(pageBytes, char('0' + p % 10));
            page.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
            set.Finish(page);
            if (p == 1) {
                set.MakeFolder(dir + "st_files/");
                set.WriteFile(dir + "st_files/0000.jpg", "picture");
            }
        }
        if (beforeCommit) beforeCommit();
        set.Commit();
    } catch (const EFileWriteError& e) {
        return e.Message;
    }
    return {};
}

}  // namespace

// A report written as several files is the new report in every file or the
// old one in every file: a file that cannot be made (a folder where page 2
// goes), a rename that fails once the others are in place (a folder made
// meanwhile where page 3 goes), a disk that fills on a later page. The
// message names the report's file, and a file's own name only where the
// cause lies with it; nothing new is left, not even the picture folder.
TEST(ReplacingFileSet, AReportOfSeveralFilesReplacesAllOrNone) {
    const std::map<std::string, std::string> older = {
        {"st1.html", "old page 1"}, {"st2.html", "old page 2"}, {"st3.html", "old page 3"}};
    const struct {
        const char* Fault;
        std::string FolderBefore;  // made before the report is written
        std::string FolderLate;    // made once every file is written
        std::string Message;       // after "Cannot write file "DIR/st.html"."
    } cases[] = {
        {"a folder where page 2 goes", "st2.html", "", " \"st2.html\" beside it is a folder. The file was left as it was."},
        {"a folder made where page 4 goes while the report is written", "", "st4.html",
         " \"st4.html\" beside it is a folder. The file was left as it was."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fault);
        TempFolder tmp;
        std::map<std::string, std::string> before = older;
        if (!c.FolderBefore.empty()) {
            before.erase(c.FolderBefore);
            std::filesystem::create_directory(tmp / c.FolderBefore);
        }
        for (const auto& [name, bytes] : before) WriteAll(tmp / name, bytes);
        if (!c.FolderBefore.empty()) before[c.FolderBefore + "/"] = "";
        const std::string message = WriteReportSet(tmp.Path(), 5, 100, [&] {
            if (!c.FolderLate.empty()) std::filesystem::create_directory(tmp / c.FolderLate);
        });
        EXPECT_EQ(message, "Cannot write file \"" + tmp / "st.html" + "\"." + c.Message);
        if (!c.FolderLate.empty()) before[c.FolderLate + "/"] = "";
        EXPECT_EQ(Tree(tmp.Path()), before);
    }

    TSmallDisk disk(64);
    if (!disk.Ready()) {
        std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
    } else {
        for (const auto& [name, bytes] : older) WriteAll(disk.Dir() + name, bytes);
        // Room for a few pages of the forty.
        EXPECT_EQ(WriteReportSet(disk.Dir(), 40, 8192),
                  "Cannot write file \"" + disk.Dir() + "st.html\". The disk is full. The file was left as it was.");
        EXPECT_EQ(Tree(disk.Dir()), older);
    }

    // Written whole: every page and the picture in place, nothing beside.
    TempFolder tmp;
    for (const auto& [name, bytes] : older) WriteAll(tmp / name, bytes);
    EXPECT_EQ(WriteReportSet(tmp.Path(), 2, 3), "");
    EXPECT_EQ(Tree(tmp.Path()), (std::map<std::string, std::string>{{"st1.html", "111"},
                                                                    {"st2.html", "222"},
                                                                    {"st3.html", "old page 3"},
                                                                    {"st_files/", ""},
                                                                    {"st_files/0000.jpg", "picture"}}));
}

// The older report's files that the new one leaves out (its pages past the
// new last one, its pictures) go in the same step as the new files take
// their places: removed when the set is committed, kept when it is dropped
// or when its commit fails after they were taken away (a folder made
// meanwhile where a new file goes). Their folder goes once empty; nothing
// is left beside any file either way.
TEST(ReplacingFileSet, OlderFilesLeftOutGoWithTheCommitOrStay) {
    const std::map<std::string, std::string> older = {
        {"st1.html", "old page 1"},   {"st2.html", "old page 2"},         {"st3.html", "old page 3"},
        {"st4.html", "old page 4"},   {"st_files/", ""},                  {"st_files/0000.jpg", "old picture 0"},
        {"st_files/0001.jpg", "old picture 1"}, {"notes.txt", "the teacher's"}};
    enum class TEnd { Committed, Dropped, FolderWhereANewFileGoes };
    for (const TEnd end : {TEnd::Dropped, TEnd::FolderWhereANewFileGoes, TEnd::Committed}) {
        SCOPED_TRACE(int(end));
        TempFolder tmp;
        for (const auto& [name, bytes] : older)
            if (name.back() == '/') std::filesystem::create_directory(tmp / name);
            else WriteAll(tmp / name, bytes);
        std::string message;
        try {
            TReplacingFileSet set(tmp / "st.html");
            set.WriteFile(tmp / "st1.html", "new page 1");
            set.WriteFile(tmp / "st2.html", "new page 2");
            set.WriteFile(tmp / "000000.gif", "box");
            for (const char* name : {"st3.html", "st4.html", "st_files/0000.jpg", "st_files/0001.jpg"})
                set.Remove(tmp / name);
            set.Remove(tmp / "st2.html");  // written anew: never removed
            set.RemoveFolderIfEmpty(tmp / "st_files/");
            for (const auto& [name, bytes] : older)
                EXPECT_EQ(name.back() == '/' ? "" : ReadAll(tmp / name), bytes) << name << " changed before the commit";
            if (end == TEnd::FolderWhereANewFileGoes) std::filesystem::create_directory(tmp / "000000.gif");
            if (end != TEnd::Dropped) set.Commit();
        } catch (const EFileWriteError& e) {
            message = e.Message;
        }
        std::map<std::string, std::string> after = older;
        if (end == TEnd::FolderWhereANewFileGoes) {
            EXPECT_EQ(message, "Cannot write file \"" + tmp / "st.html" +
                                   "\". \"000000.gif\" beside it is a folder. The file was left as it was.");
            after["000000.gif/"] = "";
        }
        if (end == TEnd::Committed) {
            EXPECT_EQ(message, "");
            after = {{"st1.html", "new page 1"}, {"st2.html", "new page 2"}, {"000000.gif", "box"},
                     {"notes.txt", "the teacher's"}};
        }
        EXPECT_EQ(Tree(tmp.Path()), after);
    }
}
