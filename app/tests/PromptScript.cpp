/*
 * Wraps a scripted prompt service behind a pimpl so the header names none of the platform prompt
 * types. Each builder queues one expected answer, with optional text the prompt must contain, and
 * returns the script so calls can be chained. Seen, Lines and Pending read back the service's
 * transcript and its queue of unused answers. Mismatches reported by the service become non-fatal
 * gtest failures, and two static helpers read and set the global Screen cursor.
 */
#include "app/tests/PromptScript.h"

#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/Prompts.h"

struct TPromptScript::Impl {
    TScriptedPrompts prompts;
};

TPromptScript::TPromptScript() : impl_(std::make_unique<Impl>()) {
    // ADD_FAILURE records a failure without throwing, so an unexpected prompt fails the test while
    // the code under test goes on running.
    impl_->prompts.OnFailure = [](const std::string& failure) { ADD_FAILURE() << failure; };
}

TPromptScript::~TPromptScript() = default;

TPromptScript& TPromptScript::Ok(const std::string& expectText) {
    impl_->prompts.Answer(mrOk, expectText);
    return *this;
}
TPromptScript& TPromptScript::Yes(const std::string& expectText) {
    impl_->prompts.Answer(mrYes, expectText);
    return *this;
}
TPromptScript& TPromptScript::No(const std::string& expectText) {
    impl_->prompts.Answer(mrNo, expectText);
    return *this;
}
TPromptScript& TPromptScript::File(const std::string& path, const std::string& expectText) {
    impl_->prompts.AnswerFile(path, expectText);
    return *this;
}
TPromptScript& TPromptScript::FileThen(const std::string& path, const std::string& expectText,
                                       std::function<void()> afterwards) {
    // The answer is built by hand: it checks the prompt text, answers Ok with the path as both the
    // value and the only file, and runs afterwards before returning, so afterwards runs before the
    // caller sees the answer.
    impl_->prompts.AnswerWith([path, expectText, afterwards](const PromptRequest& r) {
        EXPECT_NE(r.Text.find(expectText), std::string::npos) << r.Text;
        PromptAnswer a;
        a.Result = mrOk;
        a.Value = path;
        a.Files = {path};
        if (afterwards) afterwards();
        return a;
    });
    return *this;
}

TPromptScript& TPromptScript::Input(const std::string& text, const std::string& expectText) {
    impl_->prompts.AnswerInput(text, expectText);
    return *this;
}
TPromptScript& TPromptScript::Cancel(const std::string& expectText) {
    impl_->prompts.AnswerCancel(expectText);
    return *this;
}

// Copies each transcript record's line, text, value and initial folder, in the order the prompts
// were shown.
std::vector<TPromptSeen> TPromptScript::Seen() const {
    std::vector<TPromptSeen> seen;
    for (const TPromptRecord& r : impl_->prompts.Transcript())
        seen.push_back({r.Line(), r.Request.Text, r.Request.Value, r.Request.InitialDir});
    return seen;
}

std::vector<std::string> TPromptScript::Lines() const {
    std::vector<std::string> lines;
    for (const TPromptRecord& r : impl_->prompts.Transcript()) lines.push_back(r.Line());
    return lines;
}

std::size_t TPromptScript::Pending() const { return impl_->prompts.Pending(); }

void TPromptScript::Clear() { impl_->prompts.Clear(); }

// True only while the cursor is the hourglass.
bool TPromptScript::BusyCursor() { return Screen->Cursor() == crHourGlass; }

void TPromptScript::SetBusyCursor(bool busy) { Screen->SetCursor(busy ? crHourGlass : crDefault); }
