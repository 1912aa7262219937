/*
 * Shared helpers for the fuzz entries: a scratch folder for each process that inputs are written
 * into, the offscreen GUI set-up, and a prompt service that stands in for the installed one while
 * a TFuzzPrompts lives. The constructor installs its service and remembers the one it replaced,
 * and the destructor puts that one back, so TFuzzPrompts objects must be destroyed in the reverse
 * order of their creation.
 */
#include "fuzz/FuzzTargets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/gui/Graphics.h"
#include "platform/gui/Prompts.h"

std::string FuzzScratchDir() {
    static const std::string dir = [] {
        // The process id in the folder's name keeps fuzz processes that run side by side from
        // sharing files.
        auto d = std::filesystem::temp_directory_path() / ("omr-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        // The scratch folder goes with the process that made it.
        std::atexit([] {
            // Removal errors are swallowed so that cleanup at exit never throws.
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("omr-fuzz-" + std::to_string(getpid())),
                                        ignored);
        });
        return d.string();
    }();
    return dir;
}

std::string FuzzScratchFile(const std::string& name, const std::string& bytes) {
    std::string path = FuzzScratchDir() + "/" + name;
    // Truncation keeps a shorter input from leaving behind the tail of an earlier, longer one.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

std::string FuzzReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A path that cannot be opened leaves the stream failed, which yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FuzzEnsureGui() {
    // A last argument of 0 keeps any platform the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureGuiApplication();
}

struct TFuzzPrompts::Impl : TPromptService {
    bool yes = false;
    int count = 0;
    TPromptService* previous = nullptr;
    PromptAnswer Ask(const PromptRequest& request) override {
        ++count;
        // The answer starts as what dismissing the box gives; Yes replaces it only for a message
        // that offers Yes.
        PromptAnswer a = DismissAnswer(request);
        if (yes && request.Kind == PromptKind::Message && request.Buttons.Contains(mbYes)) a.Result = mrYes;
        return a;
    }
};

TFuzzPrompts::TFuzzPrompts(bool yes) : impl_(new Impl) {
    impl_->yes = yes;
    // The replaced service is kept so that the destructor can restore it.
    impl_->previous = SetPromptService(impl_);
}

TFuzzPrompts::~TFuzzPrompts() {
    // The previous service is restored before Impl is deleted, so the installed service is never a
    // freed object.
    SetPromptService(impl_->previous);
    delete impl_;
}

int TFuzzPrompts::Count() const { return impl_->count; }
