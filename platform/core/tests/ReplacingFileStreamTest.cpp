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
