#pragma once
// The one way the program writes a file it makes or replaces: the bytes go
// to a new hidden file beside the target (same folder, so the same disk),
// named ".NAME.~PID-N" after the target and the writing process; Commit
// flushes it to the disk and renames it over the target. Until then the
// target is untouched, so a full disk, a read-only folder or a crash
// half-way never leaves a cut or emptied file where the old one was.
//
// A link is followed and its target replaced; the new file takes an old
// file's permissions (and owner, where allowed). An existing target that
// is no regular file (a device, a pipe) is written in place: nothing is
// kept there that a failed write could lose.
//
// Failures raise EFileWriteError, whose Message says in the user's words
// which file could not be written and why ("Cannot write file "F". The
// disk is full. The file was left as it was."). The first failure is the
// one the stream reports: every later write, SetSize, Finish or Commit (a
// clean-up's flush, say) raises it again, never the closed file it left.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Streams.h"

// A file that could not be made or replaced (so a kind of EFCreateError);
// ErrorCode is the errno value of the step that failed (ENOSPC for a full
// disk).
class EFileWriteError : public EFCreateError {
public:
    EFileWriteError(std::string message, int errorCode)
        : EFCreateError(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// "Cannot write file "F"." with the cause in plain words (the disk is
// full, the folder or the file is read-only, ...) and, when an older file
// of that name was kept, "The file was left as it was."
std::string CannotWriteFileMessage(const std::string& fileName, int error, bool oldFileKept);

// The cause alone, in the same words ("The disk is full.").
std::string WriteFailureCause(const std::string& fileName, int error);

// The same for a file written as a set of files (a report's web pages and
// their pictures), when the set's file `part` failed: the message names
// fileName, the file the user chose, and names the part only where the
// cause lies with the part's own name (a folder or a read-only file
// standing there, a name too long): "Cannot write file "st.html".
// "st2.html" beside it is a folder. The file was left as it was."
std::string CannotWriteFilesMessage(const std::string& fileName, const std::string& part, int error,
                                    bool oldFileKept);

class TReplacingFileSet;

class TReplacingFileStream : public TStream {
public:
    // Makes the hidden file beside fileName (first removing those that
    // killed saves of the same name left there). Raises EFileWriteError
    // when it cannot be made (a read-only folder, no such folder, a target
    // that is a folder or a read-only file).
    explicit TReplacingFileStream(const std::string& fileName);
    // Not committed: the hidden file is removed and the target stays.
    ~TReplacingFileStream() override;
    TReplacingFileStream(const TReplacingFileStream&) = delete;
    TReplacingFileStream& operator=(const TReplacingFileStream&) = delete;

    Integer Read(void* buffer, Integer count) override;
    // Writes every byte or raises EFileWriteError (never a short count).
    Integer Write(const void* buffer, Integer count) override;
    Int64 Seek(Int64 offset, TSeekOrigin origin) override;
    void SetSize(Int64 newSize) override;

    // Flushes the new file to the disk and closes it, keeping it beside the
    // target for a later Commit: a set of files (the pages of one report)
    // is written whole before any of them replaces its older file, without
    // holding a descriptor for each. Raises EFileWriteError as Commit does;
    // nothing can be written afterwards. Later calls do nothing.
    void Finish();
    // Flushes the new file to the disk and renames it over the target.
    // Raises EFileWriteError, after which the target is as it was and the
    // hidden file is gone. Later calls do nothing.
    void Commit();
    // Drops what was written: the hidden file is removed, the target stays.
    void Discard();

    // The target's name as given.
    const std::string& FileName() const { return fileName_; }
    bool Committed() const { return committed_; }
    // Where the new bytes go: the hidden file (the target itself when that
    // is written in place), for a writer that takes only a file's name and
    // opens it itself. Such a writer cannot report its failed writes: its
    // caller checks the file is whole before Commit.
    const std::string& WritePath() const { return temp_.empty() ? target_ : temp_; }
    // Whether an older file stands at the target.
    bool TargetExisted() const { return existed_; }
    // Whether the target is no regular file and is written in place.
    bool WritesInPlace() const { return temp_.empty() && !finished_ && !committed_ && fd_ >= 0; }

private:
    friend class TReplacingFileSet;
    // Drops the new file and raises the first failure's cause (error, when
    // it is the first).
    [[noreturn]] void Fail(int error);

    std::string fileName_;  // as given, for messages
    std::string target_;    // a link resolved
    std::string temp_;      // empty when written in place
    int fd_ = -1;
    int failure_ = 0;  // the errno of the first failure, 0 while none
    bool existed_ = false;
    bool finished_ = false;  // flushed and closed, the hidden file kept
    bool committed_ = false;
};

// A set of files that replace their older files all or none: a report
// written as several files (web pages, the pictures they show) is either
// the new report in every file or the old one in every file. Each file is
// written beside its target and kept there, flushed and closed once
// finished, until Commit puts all of them in place; a set dropped before
// (an error on the way) removes every new file and every folder it made,
// and a failure while putting them in place puts back the older files
// already replaced. Older files the new report leaves out (the pages past
// its last one) go in the same step: removed by Commit, put back when it
// fails. Every failure raises EFileWriteError naming the set's own file
// (the file the user chose), whichever file failed.
class TReplacingFileSet {
public:
    explicit TReplacingFileSet(std::string fileName);
    ~TReplacingFileSet();
    TReplacingFileSet(const TReplacingFileSet&) = delete;
    TReplacingFileSet& operator=(const TReplacingFileSet&) = delete;

    // A new file of the set, to be written beside fileName. A file the set
    // holds under the same name is dropped for it. The stream lives as long
    // as the set; its writes raise as the set's.
    TStream& Open(const std::string& fileName);
    // Flushes and closes a file the set opened: it waits for Commit without
    // holding a descriptor. Nothing can be written to it afterwards.
    void Finish(TStream& file);
    // Opens fileName, writes bytes and finishes it.
    void WriteFile(const std::string& fileName, std::string_view bytes);
    // Whether the set holds a file of that name (as given to Open).
    bool Holds(const std::string& fileName) const;
    // Makes a folder (and those above it) for the set's files; those made
    // are removed again, when empty, if the set is not committed.
    void MakeFolder(const std::string& folder);
    // An older file that the new files leave out of date (a page past the
    // new report's last one): removed by Commit, together with putting the
    // new files in place, and kept when the set is not committed or its
    // Commit fails. A file the set writes is never removed.
    void Remove(const std::string& fileName);
    // A folder of older files to remove by Commit once it is empty, after
    // the removals (a picture folder the new report no longer uses).
    void RemoveFolderIfEmpty(const std::string& folder);
    // Flushes every file to the disk, then removes the older files left
    // out and puts each new file in place.
    void Commit();
    // Drops every new file and the empty folders the set made.
    void Discard();

    const std::string& FileName() const { return fileName_; }
    bool Committed() const { return committed_; }

private:
    class TMember;
    [[noreturn]] void Fail(const std::string& part, int error);
    bool AnyOlderFile() const;

    std::string fileName_;
    std::vector<std::unique_ptr<TMember>> members_;
    std::vector<std::string> removals_;         // older files to remove by Commit
    std::vector<std::string> foldersToRemove_;  // then removed when empty
    std::vector<std::string> foldersMade_;      // outermost first
    bool committed_ = false;
    bool olderFileSeen_ = false;
};

// Writes bytes as the whole content of fileName through a
// TReplacingFileStream; raises EFileWriteError.
void WriteWholeFile(const std::string& fileName, std::string_view bytes);

// Removes the hidden files ".NAME.~PID-N" in folder whose writing process
// is gone (killed half-way); with forName, only those of that file name.
// A file of a live process, this one included, is never touched. Returns
// how many were removed.
int RemoveStaleTemporaries(const std::string& folder, const std::string& forName = {});
// The same for the hidden files whose NAME (the target's file name) is one
// that `ofName` accepts: those of every file a report of several files
// names after the user's file.
int RemoveStaleTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& ofName);
