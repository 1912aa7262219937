#include "platform/os/Sound.h"

#include <alsa/asoundlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/core/Clock.h"

// ---------------------------------------------------------------------------
// Wave files
// ---------------------------------------------------------------------------

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

unsigned Le16(const std::uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

bool IsTag(const std::uint8_t* p, const char* tag) { return std::equal(p, p + 4, tag); }

constexpr unsigned kWaveFormatPcm = 1;
constexpr unsigned kWaveFormatExtensible = 0xFFFE;

}  // namespace

bool ParseWave(const std::vector<std::uint8_t>& bytes, TWaveData& wave) {
    const std::size_t size = bytes.size();
    if (size < 12 || !IsTag(&bytes[0], "RIFF") || !IsTag(&bytes[8], "WAVE")) return false;

    bool haveFormat = false;
    TWaveFormat format;
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = &bytes[pos];
        const std::size_t declared = Le32(chunk + 4);
        const std::size_t body = pos + 8;
        const std::size_t available = std::min(declared, size - body);
        if (IsTag(chunk, "fmt ")) {
            if (available < 16) return false;
            unsigned tag = Le16(chunk + 8);
            format.Channels = Le16(chunk + 10);
            format.SamplesPerSec = Le32(chunk + 12);
            format.BitsPerSample = Le16(chunk + 22);
            // The extensible header names its real format in a sub-format
            // GUID whose first two bytes are the plain format tag.
            if (tag == kWaveFormatExtensible && available >= 26) tag = Le16(chunk + 8 + 24);
            if (tag != kWaveFormatPcm) return false;
            if (format.Channels < 1 || format.Channels > 2) return false;
            if (format.BitsPerSample != 8 && format.BitsPerSample != 16) return false;
            if (format.SamplesPerSec == 0) return false;
            haveFormat = true;
        } else if (IsTag(chunk, "data")) {
            if (!haveFormat) return false;
            const std::size_t frames = available / format.BlockAlign();
            wave.Format = format;
            wave.Samples.assign(bytes.begin() + body,
                                bytes.begin() + body + frames * format.BlockAlign());
            return true;
        }
        if (declared > size - body) break;
        // Chunks start on even offsets.
        pos = body + declared + (declared & 1);
    }
    return false;
}

bool LoadWaveFile(const std::string& path, TWaveData& wave) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[16384];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // A read error (a folder, for one) leaves nothing to play.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return !failed && ParseWave(bytes, wave);
}

// ---------------------------------------------------------------------------
// ALSA device
// ---------------------------------------------------------------------------

namespace {

// ALSA reports missing cards and configuration trouble on stderr; without a
// device the program is simply silent.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// The PCMs that could not be opened lately. A machine without a sound
// card has no "default" device, and every drop sound (one per scanned
// sheet) would read ALSA's configuration again only to fail; such a device
// is not asked again until a while later, when one plugged in meanwhile is
// found.
constexpr const char* kDefaultPcm = "default";

class TMissingPcms {
public:
    bool Missing(const std::string& name) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = failedAt_.find(name);
        return found != failedAt_.end() && CurrentClock().TickMs() - found->second < kRetryAfterMs;
    }
    void Failed(const std::string& name) {
        std::lock_guard<std::mutex> guard(lock_);
        failedAt_[name] = CurrentClock().TickMs();
    }
    void Opened(const std::string& name) {
        std::lock_guard<std::mutex> guard(lock_);
        failedAt_.erase(name);
    }

private:
    static constexpr std::uint64_t kRetryAfterMs = 5000;
    std::mutex lock_;
    std::map<std::string, std::uint64_t> failedAt_;
};

TMissingPcms& MissingPcms() {
    static TMissingPcms pcms;
    return pcms;
}

class TAlsaSoundDevice : public TSoundDevice {
public:
    explicit TAlsaSoundDevice(std::string pcmName) : pcmName_(std::move(pcmName)) {}
    ~TAlsaSoundDevice() override { Close(); }

    bool Open(const TWaveFormat& format) override {
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
        if (interrupted_ || MissingPcms().Missing(pcmName_)) return false;
        // Non-blocking, so that neither a busy device nor a full buffer can
        // keep a stop waiting.
        if (snd_pcm_open(&pcm_, pcmName_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            pcm_ = nullptr;
            MissingPcms().Failed(pcmName_);
            return false;
        }
        MissingPcms().Opened(pcmName_);
        const snd_pcm_format_t sampleFormat =
            format.BitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        if (snd_pcm_set_params(pcm_, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.Channels,
                               format.SamplesPerSec, 1, kLatencyUs) < 0) {
            Close();
            return false;
        }
        frameBytes_ = format.BlockAlign();
        return true;
    }

    bool Write(const std::uint8_t* data, std::size_t frames) override {
        if (!pcm_) return false;
        while (frames > 0) {
            if (interrupted_) return false;
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, frames);
            if (n == -EAGAIN) {
                snd_pcm_wait(pcm_, kPollMs);
                continue;
            }
            if (n < 0) {
                // Under-runs and suspends can be recovered from; anything
                // else ends the playback.
                if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return false;
                continue;
            }
            data += static_cast<std::size_t>(n) * frameBytes_;
            frames -= static_cast<std::size_t>(n);
        }
        return true;
    }

    void Drain() override {
        if (!pcm_ || interrupted_) return;
        // In non-blocking mode drain only starts draining; wait for the
        // state to change, checking for a stop in between. The bound keeps
        // a device that never finishes from holding the player.
        if (snd_pcm_drain(pcm_) != -EAGAIN) return;
        std::unique_lock<std::mutex> lock(waitLock_);
        for (int i = 0; i < kMaxDrainPolls && !interrupted_; ++i) {
            if (snd_pcm_state(pcm_) != SND_PCM_STATE_DRAINING) return;
            wake_.wait_for(lock, std::chrono::milliseconds(kPollMs));
        }
    }

    void Close() override {
        if (!pcm_) return;
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

    void Interrupt() override {
        {
            std::lock_guard<std::mutex> lock(waitLock_);
            interrupted_ = true;
        }
        wake_.notify_all();
    }

private:
    static constexpr unsigned kLatencyUs = 100000;
    static constexpr int kPollMs = 20;
    static constexpr int kMaxDrainPolls = 200;

    std::string pcmName_;
    snd_pcm_t* pcm_ = nullptr;
    std::size_t frameBytes_ = 1;
    std::atomic<bool> interrupted_{false};
    std::mutex waitLock_;
    std::condition_variable wake_;
};

}  // namespace

std::unique_ptr<TSoundDevice> NewAlsaSoundDevice(const std::string& pcmName) {
    return std::make_unique<TAlsaSoundDevice>(pcmName);
}

// ---------------------------------------------------------------------------
// The process's player: at most one playback at a time
// ---------------------------------------------------------------------------

namespace {

// One sound's playback; the player's worker thread plays it.
class TPlayback {
public:
    TPlayback(std::unique_ptr<TSoundDevice> device, std::shared_ptr<const TWaveData> wave, bool loop)
        : device_(std::move(device)), wave_(std::move(wave)), loop_(loop) {}
    ~TPlayback() { Stop(); }

    // Plays the sound to its end or until stopped; on the worker thread.
    // The device is freed here, before anyone learns that the sound ended:
    // whoever waited for the end may then free what the device refers to
    // (a test's recorder), even while the worker still holds the playback.
    void Run() {
        Play();
        std::lock_guard<std::mutex> lock(endLock_);
        device_.reset();
        ended_ = true;
        endChanged_.notify_all();
    }

    // Stops the sound and waits until the worker has freed the device (a
    // playback not begun yet ends at once when the worker takes it up).
    void Stop() {
        stop_ = true;
        {
            std::lock_guard<std::mutex> lock(endLock_);
            if (device_) device_->Interrupt();
        }
        WaitForEnd();
    }

    // Waits until the sound has ended or was stopped.
    void WaitForEnd() {
        std::unique_lock<std::mutex> lock(endLock_);
        endChanged_.wait(lock, [this] { return ended_; });
    }

private:
    void Play() {
        const TWaveData& wave = *wave_;
        if (stop_ || !device_->Open(wave.Format)) {
            device_->Close();
            return;
        }
        const std::size_t frameBytes = wave.Format.BlockAlign();
        const std::size_t totalFrames = wave.Samples.size() / frameBytes;
        bool ok = true;
        do {
            for (std::size_t frame = 0; ok && frame < totalFrames; frame += kChunkFrames) {
                if (stop_) {
                    ok = false;
                    break;
                }
                const std::size_t n = std::min(kChunkFrames, totalFrames - frame);
                ok = device_->Write(wave.Samples.data() + frame * frameBytes, n);
            }
        } while (ok && loop_ && !stop_);
        if (ok && !stop_) device_->Drain();
        device_->Close();
    }

    static constexpr std::size_t kChunkFrames = 1024;

    // Guarded by endLock_ (the worker frees it while another thread may
    // be stopping the sound).
    std::unique_ptr<TSoundDevice> device_;
    // Shared with the player's cache of read files.
    std::shared_ptr<const TWaveData> wave_;
    bool loop_;
    std::atomic<bool> stop_{false};
    std::mutex endLock_;
    std::condition_variable endChanged_;
    bool ended_ = false;
};

// The wave files read so far. A program plays the same few short sounds
// again and again (one per scanned sheet), so each file is read once and
// read again only when its stamp changes: its device and inode, its size
// or its modification time. A file modified too recently for its time to
// tell two writes apart is read again on every play until it has aged.
class TWaveCache {
public:
    // The file's sound, or nothing when it cannot be read or parsed.
    std::shared_ptr<const TWaveData> Load(const std::string& path) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            entries_.erase(path);
            return nullptr;
        }
        const TStamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        auto found = entries_.find(path);
        if (found != entries_.end() && found->second.Stamp == stamp) return found->second.Wave;
        if (found != entries_.end()) entries_.erase(found);

        auto wave = std::make_shared<TWaveData>();
        if (!LoadWaveFile(path, *wave)) return nullptr;
        if (!ModifiedJustNow(st.st_mtim)) {
            // A program plays few sounds; a caller that plays many files
            // keeps only the latest ones.
            if (entries_.size() >= kMaxEntries) entries_.clear();
            entries_[path] = TEntry{stamp, wave};
        }
        return wave;
    }

private:
    struct TStamp {
        dev_t Device;
        ino_t Inode;
        off_t Size;
        time_t Seconds;
        long Nanoseconds;
        bool operator==(const TStamp&) const = default;
    };
    struct TEntry {
        TStamp Stamp;
        std::shared_ptr<const TWaveData> Wave;
    };

    // File times advance in coarse steps (two seconds on some file
    // systems): a file written within that window of now may be written
    // again under the same time.
    static bool ModifiedJustNow(const timespec& modified) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return modified.tv_sec >= now.tv_sec - kRacySeconds;
    }

    static constexpr time_t kRacySeconds = 2;
    static constexpr std::size_t kMaxEntries = 16;
    std::map<std::string, TEntry> entries_;
};

class TSoundPlayer {
public:
    ~TSoundPlayer() {
        Stop();
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            quit_ = true;
        }
        queueChanged_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    bool Play(const std::string& path, unsigned flags) {
        std::shared_ptr<TPlayback> playback;
        {
            std::lock_guard<std::mutex> guard(lock_);
            StopCurrent();
            if (path.empty()) return true;
            std::shared_ptr<const TWaveData> wave = waves_.Load(path);
            if (!wave) return false;
            const bool loop = (flags & SND_LOOP) != 0;
            if (loop && (flags & SND_ASYNC) == 0) return false;
            // A file without samples has nothing to play (and must not
            // loop over nothing).
            if (wave->Samples.empty()) return true;
            // Without a device to play on, the worker is not woken at all.
            if (!factory_ && MissingPcms().Missing(kDefaultPcm)) return true;
            std::unique_ptr<TSoundDevice> device = factory_ ? factory_() : NewAlsaSoundDevice(kDefaultPcm);
            if (!device) return true;
            // One worker plays every sound of the process, one after the
            // other: a scanner drops a sheet every few tenths of a second,
            // and a thread started and ended for each sound costs more than
            // the sound.
            if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
            current_ = std::make_shared<TPlayback>(std::move(device), std::move(wave), loop);
            {
                std::lock_guard<std::mutex> queued(queueLock_);
                next_ = current_;
            }
            queueChanged_.notify_all();
            if (flags & SND_ASYNC) return true;
            playback = current_;
        }
        // Waiting without the lock lets another thread stop this sound.
        playback->WaitForEnd();
        return true;
    }

    void Stop() {
        std::lock_guard<std::mutex> guard(lock_);
        StopCurrent();
    }

    void SetFactory(TSoundDeviceFactory factory) {
        std::lock_guard<std::mutex> guard(lock_);
        StopCurrent();
        factory_ = std::move(factory);
    }

private:
    void StopCurrent() {
        if (current_) current_->Stop();
        current_.reset();
    }

    // The worker: takes each playback in turn (a stopped sound has ended
    // before the next is handed over).
    void Work() {
        std::unique_lock<std::mutex> lock(queueLock_);
        for (;;) {
            queueChanged_.wait(lock, [this] { return quit_ || next_; });
            if (!next_) return;
            std::shared_ptr<TPlayback> playback = std::move(next_);
            next_.reset();
            lock.unlock();
            playback->Run();
            playback.reset();
            lock.lock();
        }
    }

    std::mutex lock_;
    TWaveCache waves_;  // guarded by lock_
    TSoundDeviceFactory factory_;
    std::shared_ptr<TPlayback> current_;
    // The playback handed to the worker and not taken up yet.
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::shared_ptr<TPlayback> next_;
    bool quit_ = false;
    std::thread worker_;
};

TSoundPlayer& Player() {
    static TSoundPlayer player;
    return player;
}

}  // namespace

bool PlaySoundFile(const std::string& path, unsigned flags) {
    try {
        return Player().Play(path, flags);
    } catch (...) {
        // Out of memory reading a huge file, or no thread to play it on.
        return false;
    }
}

void StopSound() { Player().Stop(); }

void SetSoundDeviceFactory(TSoundDeviceFactory factory) { Player().SetFactory(std::move(factory)); }

// ---------------------------------------------------------------------------
// TSoundRecorder
// ---------------------------------------------------------------------------

class TSoundRecorder::Device : public TSoundDevice {
public:
    explicit Device(TSoundRecorder& recorder) : r_(recorder) {
        std::lock_guard<std::mutex> lock(r_.mutex_);
        ++r_.liveDevices_;
    }
    ~Device() override {
        std::lock_guard<std::mutex> lock(r_.mutex_);
        --r_.liveDevices_;
        r_.changed_.notify_all();
    }

    bool Open(const TWaveFormat& format) override {
        std::lock_guard<std::mutex> lock(r_.mutex_);
        if (r_.noDevice_) return false;
        index_ = r_.takes_.size();
        r_.takes_.push_back(TTake{format, {}, false, false, false});
        r_.held_.push_back(false);
        r_.log_.push_back("open " + std::to_string(index_ + 1));
        r_.changed_.notify_all();
        return true;
    }

    bool Write(const std::uint8_t* data, std::size_t frames) override {
        std::unique_lock<std::mutex> lock(r_.mutex_);
        if (interrupted_ || index_ == kNone) return false;
        TTake& take = r_.takes_[index_];
        if (HoldIfDue(lock)) return false;
        take.Bytes.insert(take.Bytes.end(), data, data + frames * take.Format.BlockAlign());
        r_.changed_.notify_all();
        return true;
    }

    void Drain() override {
        std::unique_lock<std::mutex> lock(r_.mutex_);
        if (index_ == kNone || interrupted_ || HoldIfDue(lock)) return;
        r_.takes_[index_].Drained = true;
        r_.changed_.notify_all();
    }

    void Close() override {
        std::lock_guard<std::mutex> lock(r_.mutex_);
        if (index_ == kNone || r_.takes_[index_].Closed) return;
        r_.takes_[index_].Closed = true;
        r_.takes_[index_].Interrupted = interrupted_;
        r_.log_.push_back("close " + std::to_string(index_ + 1));
        r_.changed_.notify_all();
    }

    void Interrupt() override {
        std::lock_guard<std::mutex> lock(r_.mutex_);
        interrupted_ = true;
        r_.changed_.notify_all();
    }

private:
    // Once the take has reached the hold point, waits until interrupted and
    // returns true.
    bool HoldIfDue(std::unique_lock<std::mutex>& lock) {
        if (r_.holdAfter_ == 0 || r_.takes_[index_].Bytes.size() < r_.holdAfter_) return false;
        r_.held_[index_] = true;
        r_.changed_.notify_all();
        r_.changed_.wait(lock, [this] { return interrupted_; });
        return true;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    TSoundRecorder& r_;
    std::size_t index_ = kNone;
    bool interrupted_ = false;  // guarded by the recorder's mutex
};

TSoundDeviceFactory TSoundRecorder::Factory() {
    return [this]() -> std::unique_ptr<TSoundDevice> { return std::make_unique<Device>(*this); };
}

void TSoundRecorder::SetNoDevice(bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    noDevice_ = value;
}

void TSoundRecorder::SetHoldAfter(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdAfter_ = bytes;
}

std::vector<TSoundRecorder::TTake> TSoundRecorder::Takes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return takes_;
}

std::size_t TSoundRecorder::TakeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return takes_.size();
}

std::vector<std::string> TSoundRecorder::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::size_t TSoundRecorder::LiveDevices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return liveDevices_;
}

bool TSoundRecorder::WaitFor(const std::function<bool()>& ready) {
    // Real time only bounds a wait for a worker that went wrong.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), ready);
}

bool TSoundRecorder::WaitClosed(std::size_t index) {
    return WaitFor([&] { return index < takes_.size() && takes_[index].Closed; });
}

bool TSoundRecorder::WaitHeld(std::size_t index) {
    return WaitFor([&] { return index < held_.size() && held_[index]; });
}
