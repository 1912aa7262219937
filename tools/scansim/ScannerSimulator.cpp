/*
 * Simulates a scanner on a pseudo-terminal that the program under test opens as a COM port through
 * a symlink. Plug creates the pty and link and starts a worker thread in Run, which polls the
 * master side, passes each received byte to HandleByte and fires timed feeds. HandleByte logs the
 * byte and answers the command, switching mode_ between idle, calibrating and scanning. FeedLocked
 * then sends calibration prompts or sheet frames, either from FeedSheet on the caller's thread or
 * from Run's feed timer. All state is guarded by mutex_, and every *Locked method expects the
 * caller to hold it; changed_ wakes the Wait* calls when bytes arrive or sheets go out.
 */
#include "tools/scansim/ScannerSimulator.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {
// Upper bound on one poll wait, so ReleaseStaleExclusive runs at least every 200 ms even when no
// feed is due.
constexpr int kStaleCheckMs = 200;
}

// Only stores the script; nothing runs and no pty exists until Plug.
TScannerSimulator::TScannerSimulator(TSimScript script) : script_(std::move(script)) {}

// Unplugging here joins the worker thread before the members it uses are destroyed.
TScannerSimulator::~TScannerSimulator() { Unplug(); }

// Milliseconds since the last Plug, the time stamp stored with each logged byte.
double TScannerSimulator::NowMs() const {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start_).count();
}

// Unplug is called first and outside the lock because it takes mutex_ itself and joins the
// previous thread; a second Plug thus replaces the first cleanly.
void TScannerSimulator::Plug(const std::string& portFolder, int comNumber) {
    Unplug();
    std::lock_guard<std::mutex> l(mutex_);
    pty_ = std::make_unique<PseudoTerminal>();
    fs::create_directories(portFolder);
    linkPath_ = (fs::path(portFolder) / ("COM" + std::to_string(comNumber))).string();
    std::error_code ec;
    // A missing link is not an error; an existing one, even another simulator's, is replaced.
    fs::remove(linkPath_, ec);
    // This overload throws std::filesystem::filesystem_error when the link cannot be made.
    fs::create_symlink(pty_->SlavePath(), linkPath_);
    start_ = SteadyClock::now();
    mode_ = Idle;
    sheetIndex_ = 0;
    sheetsSent_ = 0;
    autoFeedDue_ = false;
    // The preceding Unplug left stop_ set; without clearing it the new thread's first wait would
    // wake at once.
    stop_.Reset();
    running_ = true;
    // Started while mutex_ is still held, so Run's first lock waits until Plug has finished
    // setting the state.
    thread_ = std::thread([this] { Run(); });
}

// Expects mutex_ held and does not join, so it can run on the worker thread itself when a sheet
// asks to unplug. Clearing running_, setting stop_ and notifying make Run and any waiters return.
void TScannerSimulator::UnplugLocked() {
    // The link goes only while it is still this simulator's: another
    // simulator may have been plugged in as the same port since.
    if (!linkPath_.empty() && pty_) {
        std::error_code ec;
        // On error read_symlink yields an empty path, which never equals the slave path, so
        // nothing is removed.
        if (fs::read_symlink(linkPath_, ec) == fs::path(pty_->SlavePath())) fs::remove(linkPath_, ec);
    }
    if (pty_) pty_->Close();
    running_ = false;
    stop_.Set();
    changed_.notify_all();
}

// The thread is moved out under the lock but joined outside it, because Run must take mutex_ to
// see running_ cleared and return. Calling Unplug twice is harmless: the second call finds nothing
// to join.
void TScannerSimulator::Unplug() {
    std::thread t;
    {
        std::lock_guard<std::mutex> l(mutex_);
        UnplugLocked();
        t = std::move(thread_);
    }
    if (t.joinable()) t.join();
    std::lock_guard<std::mutex> l(mutex_);
    // The pty object is dropped only after the join, so Run can no longer reach it.
    pty_.reset();
}

// Also false after a sheet with the unplug option has unplugged the simulator.
bool TScannerSimulator::Plugged() const {
    std::lock_guard<std::mutex> l(mutex_);
    return running_;
}

std::string TScannerSimulator::SlavePath() const {
    std::lock_guard<std::mutex> l(mutex_);
    return pty_ ? pty_->SlavePath() : std::string();
}

void TScannerSimulator::SetScript(const TSimScript& script) {
    std::lock_guard<std::mutex> l(mutex_);
    script_ = script;
}

void TScannerSimulator::SetSilent(bool silent) {
    std::lock_guard<std::mutex> l(mutex_);
    script_.Silent = silent;
}

void TScannerSimulator::SetLogFile(const std::string& path) {
    std::lock_guard<std::mutex> l(mutex_);
    logFile_ = path;
}

void TScannerSimulator::WriteLocked(const std::string& bytes) {
    // Writes are dropped silently when the pty is closed, so anything sent after an unplug is a
    // no-op.
    if (pty_ && pty_->IsOpen() && !bytes.empty()) pty_->Write(bytes);
}

void TScannerSimulator::SendRaw(const std::string& bytes) {
    std::lock_guard<std::mutex> l(mutex_);
    WriteLocked(bytes);
}

// The split pause sleeps with mutex_ held, so received bytes and other calls wait for it. Example:
// batch 2, with sheet 0 split one byte before its end: sheet 0's first part is written, then after
// the pause its last byte goes out in the same write as all of sheet 1.
void TScannerSimulator::SendSheetsLocked(std::size_t count) {
    // The frames go back to back; a sheet's noise and a split cut the
    // stream into writes of their own, with a pause between.
    std::string pending;
    auto cut = [&] {
        WriteLocked(pending);
        pending.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(script_.SplitPauseMs));
    };
    int sent = 0;
    for (std::size_t k = 0; k < count && sheetIndex_ < script_.Sheets.size(); ++k) {
        const TSimSheet& sheet = script_.Sheets[sheetIndex_++];
        if (!sheet.Noise.empty()) {
            // Flushing the earlier pending bytes first gives the noise a write of its own.
            if (!pending.empty()) cut();
            pending = sheet.Noise;
            cut();
        }
        // The prefix is part of the frame here, so Split counts its bytes; raw_ follows the last
        // "g" or "m".
        const std::string frame = sheet.Prefix + EncodeSimFrame(script_, sheet, raw_);
        // A Split larger than the frame sends it whole; Split 100 on a 9-byte frame sends 9 bytes.
        std::size_t first = sheet.Split > 0 ? std::min<std::size_t>(sheet.Split, frame.size()) : frame.size();
        // Unplug without a split sends half the frame, rounded down: 5 bytes of an 11-byte frame.
        if (sheet.Unplug && sheet.Split == 0) first = frame.size() / 2;
        pending += frame.substr(0, first);
        // The cut frame is written, the sheet is not counted as sent, and any later sheets of the
        // batch are dropped; sheetIndex_ has already moved past it.
        if (sheet.Unplug) {
            WriteLocked(pending);
            sheetsSent_ += sent;
            UnplugLocked();
            return;
        }
        // No cut when the split point is at or past the frame's end.
        if (first < frame.size()) {
            // Let the first part arrive on its own before the rest.
            cut();
            pending = frame.substr(first);
        }
        ++sent;
    }
    WriteLocked(pending);
    sheetsSent_ += sent;
    // Wakes WaitForSheetsSent.
    changed_.notify_all();
}

// True only when something was written. Idle and CalibrationDone feed nothing.
bool TScannerSimulator::FeedLocked() {
    if (!running_) return false;
    if (mode_ == Calibrating) {
        if (calIndex_ >= calLetters_.size()) return false;
        WriteLocked(calLetters_[calIndex_++]);
        // After the last prompt, "@" answers "K" again and further feeds return false.
        if (calIndex_ >= calLetters_.size()) mode_ = CalibrationDone;
        return true;
    }
    if (mode_ == Scanning) {
        // Mode stays Scanning with no sheets left; only a new "g" or "m" restarts from the first
        // sheet.
        if (sheetIndex_ >= script_.Sheets.size()) return false;
        // max guards a Batch below 1 that was set directly rather than parsed.
        SendSheetsLocked(static_cast<std::size_t>(std::max(script_.Batch, 1)));
        return true;
    }
    return false;
}

bool TScannerSimulator::FeedSheet() {
    std::lock_guard<std::mutex> l(mutex_);
    return FeedLocked();
}

// Runs on the worker thread with mutex_ held. The byte is logged before the silent check, so
// silent mode still records everything it receives.
void TScannerSimulator::HandleByte(unsigned char b) {
    log_.push_back({NowMs(), b});
    if (!logFile_.empty()) {
        // The file is reopened for each byte, so every line is on disk when the byte is handled.
        std::ofstream out(logFile_, std::ios::app | std::ios::binary);
        out << FormatLogLine(log_.back()) << '\n';
    }
    changed_.notify_all();
    if (script_.Silent) return;
    // With FeedMs -1 (manual) nothing is scheduled, and feeding is left to FeedSheet.
    auto scheduleFeed = [this] {
        if (script_.FeedMs >= 0) {
            autoFeedDue_ = true;
            nextFeed_ = SteadyClock::now() + std::chrono::milliseconds(script_.FeedMs);
        }
    };
    switch (b) {
    case '@':
        // "S" while calibrating; "K" in every other mode, including after calibration.
        WriteLocked(mode_ == Calibrating ? "S" : "K");
        break;
    case 'v':
        WriteLocked(script_.Version);
        break;
    case 'c':
        // A timeout ending sends no prompts and leaves the mode idle, so feeds return false.
        if (script_.CalibrationEnding == ceTimeout) {
            WriteLocked("T");
            mode_ = Idle;
            break;
        }
        calLetters_ = SimCalibrationLetters(script_.CalibrationSheets);
        calIndex_ = 0;
        mode_ = Calibrating;
        // calLetters_ always has 5 or 9 entries. Example with 4 sheets: "A" goes out now, then
        // four feeds send B, C, D and E, and the last one switches to CalibrationDone.
        WriteLocked(calLetters_[calIndex_++]);  // the first prompt comes at once
        scheduleFeed();
        break;
    case 's':
        // Answers regardless of whether a calibration ran.
        WriteLocked(script_.CalibrationEnding == ceFailed ? "F" : "G");
        mode_ = Idle;
        break;
    case 'g':
    case 'm':
        // Both commands restart from the first sheet; sheetsSent_ keeps counting across restarts.
        raw_ = b == 'm';
        mode_ = Scanning;
        sheetIndex_ = 0;
        scheduleFeed();
        break;
    default:
        break;
    }
}

// Each round reads the shared state under the lock, waits for input without it, then relocks to
// handle the result and any feed that is due.
void TScannerSimulator::Run() {
    for (;;) {
        int timeout = -1;
        int masterFd;
        {
            std::lock_guard<std::mutex> l(mutex_);
            if (!running_ || !pty_ || !pty_->IsOpen()) return;
            masterFd = pty_->MasterFd();
            if (autoFeedDue_) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextFeed_ - SteadyClock::now()).count();
                // An overdue feed gives a zero timeout, so the wait returns at once.
                timeout = left < 0 ? 0 : static_cast<int>(left);
            }
            // A program that ended with the port open leaves the pty in
            // exclusive mode; look for that regularly and release it.
            pty_->ReleaseStaleExclusive();
            if (timeout < 0 || timeout > kStaleCheckMs) timeout = kStaleCheckMs;
        }
        // mutex_ is released here, so FeedSheet, Unplug and the accessors can run during the wait.
        int r = WaitForEvents({&stop_}, timeout, masterFd, POLLIN);
        std::lock_guard<std::mutex> l(mutex_);
        // The thread ends when running_ was cleared or the result is 0; stop_, the only event
        // waited on, is set by UnplugLocked.
        if (!running_ || r == 0) return;
        if (r == kWaitDeviceReady) {
            unsigned char buf[512];
            // A read result of 0 or less handles no bytes; handling stops mid-buffer if a byte led
            // to an unplug.
            ssize_t n = read(masterFd, buf, sizeof buf);
            for (ssize_t i = 0; i < n && running_; ++i) HandleByte(buf[i]);
        } else if (r == kWaitDeviceFailed) {
            // No program has the port open right now; look again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The feed is re-armed only if something was sent; once nothing is left to feed, automatic
        // feeding stops until the next "c", "g" or "m". With FeedMs 0 every round feeds again.
        if (autoFeedDue_ && SteadyClock::now() >= nextFeed_) {
            autoFeedDue_ = false;
            if (FeedLocked() && running_) {
                autoFeedDue_ = true;
                nextFeed_ = SteadyClock::now() + std::chrono::milliseconds(script_.FeedMs);
            }
        }
    }
}

std::vector<TSimLogEntry> TScannerSimulator::Received() const {
    std::lock_guard<std::mutex> l(mutex_);
    return log_;
}

std::string TScannerSimulator::ReceivedText() const {
    std::lock_guard<std::mutex> l(mutex_);
    std::string s;
    // Each logged byte becomes one character, including control bytes.
    for (const auto& e : log_) s += static_cast<char>(e.Byte);
    return s;
}

bool TScannerSimulator::WaitForReceived(std::size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> l(mutex_);
    // Returns true at once if enough bytes are already logged; otherwise it is woken by
    // HandleByte.
    return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return log_.size() >= count; });
}

int TScannerSimulator::SheetsSent() const {
    std::lock_guard<std::mutex> l(mutex_);
    return sheetsSent_;
}

bool TScannerSimulator::WaitForSheetsSent(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> l(mutex_);
    // Woken by SendSheetsLocked and UnplugLocked.
    return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return sheetsSent_ >= count; });
}

bool TScannerSimulator::RawMode() const {
    std::lock_guard<std::mutex> l(mutex_);
    return raw_;
}

std::string TScannerSimulator::FormatLogLine(const TSimLogEntry& e) {
    char line[64];
    unsigned char c = e.Byte;
    // A ten-character time field with three decimals, the hex byte, then the byte itself or "."
    // when it is not printable ASCII. For '@' the part after the time field is "  40  @".
    std::snprintf(line, sizeof line, "%10.3f  %02X  %c", e.Ms, c, c >= 0x20 && c < 0x7F ? c : '.');
    return line;
}
