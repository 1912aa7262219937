/*
 * Sends every message box, input box and other prompt through one replaceable service, which is
 * the Qt dialogs unless another has been installed. The message helpers fill a PromptRequest and
 * pass it to AskPainted, which paints the shown windows and then asks PromptService().
 * DismissAnswer picks the answer for a prompt that is closed without a choice. TScriptedPrompts
 * installs itself when constructed and answers each prompt from a queue of steps. It records every
 * request and answer in a transcript and reports any mismatch through Fail.
 */
#include "platform/gui/Prompts.h"

#include <cstdio>

namespace {

// Null means the Qt dialogs are used. It is set only through SetPromptService, and the
// TScriptedPrompts destructor reads it directly.
TPromptService* g_installed = nullptr;
std::string g_title = "Scorvane";

}  // namespace

// Defined in QtPrompts.cpp.
TPromptService& QtPromptService();
// In Forms.h, which includes this library's prompt header.
void PaintShownForms();

namespace {
// Every prompt goes out here. The windows behind it are painted first: a
// window shown just before (a dialog whose first reply came at once) would
// otherwise stay unpainted while the prompt is open.
PromptAnswer AskPainted(const PromptRequest& r) {
    PaintShownForms();
    return PromptService().Ask(r);
}
}  // namespace

// The service is looked up on every call, so an installed service takes effect from the next
// prompt on.
TPromptService& PromptService() { return g_installed ? *g_installed : QtPromptService(); }

// No ownership passes. The returned pointer lets nested installers restore the service that was
// there before them.
TPromptService* SetPromptService(TPromptService* service) {
    TPromptService* old = g_installed;
    g_installed = service;
    return old;
}

std::string PromptDefaultTitle() { return g_title; }
void SetPromptDefaultTitle(const std::string& title) { g_title = title; }

namespace {

// mtCustom and any other type fall to the default title, so plain messages carry the program's
// title.
std::string CaptionOf(TMsgDlgType t) {
    switch (t) {
        case mtWarning: return "Warning";
        case mtError: return "Error";
        case mtInformation: return "Information";
        case mtConfirmation: return "Confirm";
        default: return PromptDefaultTitle();
    }
}

}  // namespace

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    PromptRequest r;
    r.Kind = PromptKind::Message;
    r.Type = type;
    // An empty button set would give a box with no button to close it, so OK is used instead.
    r.Buttons = buttons.Empty() ? TMsgDlgButtons{mbOK} : buttons;
    r.Caption = CaptionOf(type);
    r.Text = msg;
    return AskPainted(r).Result;
}

void ShowMessage(const std::string& msg) {
    PromptRequest r;
    r.Kind = PromptKind::Message;
    r.Type = mtCustom;
    r.Buttons = {mbOK};
    r.Caption = PromptDefaultTitle();
    r.Text = msg;
    AskPainted(r);
}

int MessageBoxPrompt(const std::string& text, const std::string& caption, unsigned flags) {
    PromptRequest r;
    r.Kind = PromptKind::Message;
    // The icon is in the second hex digit and the buttons are in the lowest one, so MB_YESNO |
    // MB_ICONQUESTION (0x24) gives mtConfirmation and Yes/No. Default-button and modality bits are
    // ignored. MB_ICONHAND and MB_ICONSTOP share 0x10 and land on the error case.
    switch (flags & 0xF0) {
        case MB_ICONERROR: r.Type = mtError; break;
        case MB_ICONQUESTION: r.Type = mtConfirmation; break;
        case MB_ICONWARNING: r.Type = mtWarning; break;
        case MB_ICONINFORMATION: r.Type = mtInformation; break;
        default: r.Type = mtCustom; break;
    }
    switch (flags & 0x0F) {
        case MB_OKCANCEL: r.Buttons = mbOKCancel; break;
        case MB_ABORTRETRYIGNORE: r.Buttons = mbAbortRetryIgnore; break;
        case MB_YESNOCANCEL: r.Buttons = mbYesNoCancel; break;
        case MB_YESNO: r.Buttons = mbYesNo; break;
        case MB_RETRYCANCEL: r.Buttons = {mbRetry, mbCancel}; break;
        default: r.Buttons = {mbOK}; break;
    }
    r.Caption = caption.empty() ? PromptDefaultTitle() : caption;
    r.Text = text;
    return AskPainted(r).Result;
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    // A limit of 0 means the text has no length limit.
    return InputQuery(caption, prompt, value, 0);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value, std::size_t maxBytes) {
    PromptRequest r;
    r.MaxBytes = maxBytes;
    r.Kind = PromptKind::Input;
    r.Buttons = mbOKCancel;
    r.Caption = caption;
    r.Text = prompt;
    r.Value = value;
    PromptAnswer a = AskPainted(r);
    // On cancel the caller's value is left as it was.
    if (!a.Accepted()) return false;
    value = a.Value;
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string v = defaultValue;
    // The default is copied into v so that a cancelled query still returns the default text.
    return InputQuery(caption, prompt, v) ? v : defaultValue;
}

std::string PromptKindName(const PromptRequest& r) {
    switch (r.Kind) {
        case PromptKind::Message:
            switch (r.Type) {
                case mtWarning: return "Warning";
                case mtError: return "Error";
                case mtInformation: return "Information";
                case mtConfirmation: return "Confirmation";
                default: return "Message";
            }
        case PromptKind::Input: return "Input";
        case PromptKind::OpenFile: return "Open";
        case PromptKind::SaveFile: return "Save";
        case PromptKind::Print: return "Print";
        case PromptKind::PrinterSetup: return "Printer setup";
        case PromptKind::Color: return "Colour";
    }
    // Reached only if Kind holds a value outside the enumerators.
    return "Prompt";
}

// Every prompt other than a message gets mrCancel. A message takes the first of Cancel, No, Close
// or Abort on its box, else OK. For example, mbYesNo gives mrNo and mbAbortRetryIgnore gives
// mrAbort.
PromptAnswer DismissAnswer(const PromptRequest& r) {
    PromptAnswer a;
    if (r.Kind != PromptKind::Message) {
        a.Result = mrCancel;
        return a;
    }
    if (r.Buttons.Contains(mbCancel)) a.Result = mrCancel;
    else if (r.Buttons.Contains(mbNo)) a.Result = mrNo;
    else if (r.Buttons.Contains(mbClose)) a.Result = mrClose;
    else if (r.Buttons.Contains(mbAbort)) a.Result = mrAbort;
    else a.Result = mrOk;
    return a;
}

// ------------------------------------------------------------- scripted

std::string TPromptRecord::Line() const { return PromptKindName(Request) + ": " + Request.Text; }

// The service that was in place is kept so the destructor can put it back.
TScriptedPrompts::TScriptedPrompts() { previous_ = SetPromptService(this); }

TScriptedPrompts::~TScriptedPrompts() {
    // The old service is restored only while this object is still the installed one. A service
    // installed later and still in place is left alone.
    if (g_installed == this) SetPromptService(previous_);
}

TScriptedPrompts& TScriptedPrompts::Answer(TModalResult result, const std::string& expectText) {
    Step s;
    s.respond = [result](const PromptRequest&) {
        PromptAnswer a;
        a.Result = result;
        return a;
    };
    s.expectText = expectText;
    s.target = Step::For::Message;
    steps_.push_back(std::move(s));
    return *this;
}

TScriptedPrompts& TScriptedPrompts::AnswerInput(const std::string& text, const std::string& expectText) {
    Step s;
    s.respond = [text](const PromptRequest&) {
        PromptAnswer a;
        a.Result = mrOk;
        a.Value = text;
        return a;
    };
    s.expectText = expectText;
    s.target = Step::For::Input;
    steps_.push_back(std::move(s));
    return *this;
}

TScriptedPrompts& TScriptedPrompts::AnswerFile(const std::string& path, const std::string& expectText) {
    Step s;
    s.respond = [path](const PromptRequest&) {
        PromptAnswer a;
        a.Result = mrOk;
        a.Value = path;
        a.Files = {path};
        return a;
    };
    s.expectText = expectText;
    s.target = Step::For::File;
    steps_.push_back(std::move(s));
    return *this;
}

TScriptedPrompts& TScriptedPrompts::AnswerCancel(const std::string& expectText) {
    Step s;
    s.respond = [](const PromptRequest& r) {
        PromptAnswer a;
        // A message box without a Cancel button gets its dismiss answer instead. For example,
        // Yes/No gives mrNo, so the answer is always one of the box's own buttons.
        a.Result = r.Kind == PromptKind::Message && !r.Buttons.Contains(mbCancel) ? DismissAnswer(r).Result : mrCancel;
        return a;
    };
    s.expectText = expectText;
    steps_.push_back(std::move(s));
    return *this;
}

// The target stays Any and there is no expected text, so this step answers a prompt of any kind.
TScriptedPrompts& TScriptedPrompts::AnswerWith(std::function<PromptAnswer(const PromptRequest&)> responder) {
    Step s;
    s.respond = std::move(responder);
    steps_.push_back(std::move(s));
    return *this;
}

void TScriptedPrompts::Fail(const std::string& message) {
    failures_.push_back(message);
    // The failure is stored before OnFailure runs, so Failures() lists it even if the callback
    // throws.
    if (OnFailure) OnFailure(message);
    else std::fprintf(stderr, "%s\n", message.c_str());
}

PromptAnswer TScriptedPrompts::Ask(const PromptRequest& request) {
    TPromptRecord rec;
    rec.Request = request;
    // With no step left, the prompt is dismissed and recorded as unexpected.
    if (steps_.empty()) {
        rec.Unexpected = true;
        rec.Answer = DismissAnswer(request);
        transcript_.push_back(rec);
        Fail("Unexpected prompt: " + rec.Line());
        return rec.Answer;
    }
    // The step is used up before it is checked, so a prompt of the wrong kind still uses its step
    // and the following steps keep their order.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    bool kindOk = true;
    switch (step.target) {
        case Step::For::Message: kindOk = request.Kind == PromptKind::Message; break;
        case Step::For::Input: kindOk = request.Kind == PromptKind::Input; break;
        case Step::For::File:
            kindOk = request.Kind == PromptKind::OpenFile || request.Kind == PromptKind::SaveFile;
            break;
        case Step::For::Any: break;
    }
    if (!kindOk) {
        rec.Unexpected = true;
        rec.Answer = DismissAnswer(request);
        transcript_.push_back(rec);
        Fail("Prompt of the wrong kind for the script: " + rec.Line());
        return rec.Answer;
    }
    // Unlike a wrong kind, a missing phrase still lets the step answer. Only the record is flagged
    // and the failure reported.
    if (!step.expectText.empty() && request.Text.find(step.expectText) == std::string::npos) {
        rec.Unexpected = true;
        Fail("Prompt does not contain \"" + step.expectText + "\": " + rec.Line());
    }
    rec.Answer = step.respond(request);
    // An input box refuses what passes its limit: a script that answers
    // more asks for what no user could type.
    if (request.Kind == PromptKind::Input && request.MaxBytes > 0 && rec.Answer.Accepted() &&
        rec.Answer.Value.size() > request.MaxBytes) {
        // The size is taken before the answer is replaced by the dismiss answer.
        const std::size_t answered = rec.Answer.Value.size();
        rec.Unexpected = true;
        rec.Answer = DismissAnswer(request);
        transcript_.push_back(rec);
        Fail("Input of " + std::to_string(answered) + " bytes where the box takes " +
             std::to_string(request.MaxBytes) + ": " + rec.Line());
        return rec.Answer;
    }
    transcript_.push_back(rec);
    return rec.Answer;
}

// Every line ends with a newline. An empty transcript gives an empty string.
std::string TScriptedPrompts::TranscriptText() const {
    std::string out;
    for (const auto& r : transcript_) out += r.Line() + "\n";
    return out;
}

std::vector<std::string> TScriptedPrompts::Texts() const {
    std::vector<std::string> out;
    for (const auto& r : transcript_) out.push_back(r.Request.Text);
    return out;
}

// The service stays installed and OnFailure is kept; only the steps, the records and the failures
// are dropped.
void TScriptedPrompts::Clear() {
    steps_.clear();
    transcript_.clear();
    failures_.clear();
}
