// The scanner's side of the wizard: the receive handler that cuts the byte
// stream into replies and sheet frames, and the two sheet handlers that
// turn a frame into the answer key or into a student's answers.

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

#include "app/ScannerProtocol.h"
#include "app/TestWorkData.h"
#include "app/WorkPrompts.h"
#include "platform/data/DB.h"
#include "platform/gui/Timers.h"

namespace {

// "@" is sent this many times before the user is told that the scanner
// does not answer.
constexpr int kAsksBeforeTelling = 2;

const char* const kScannerSilent =
    "The scanner does not answer, so scanning has not started.\r\n"
    "Check that the scanner is switched on and its cable is plugged in; scanning starts as soon as it answers.";

const char* const kSheetBeforeSetUp =
    "A sheet came through the scanner before the test was set up, so it was not read.\r\n"
    "Fill in the Configuration page and click Next, then scan the sheet again.";

// Starts a wait of its own again from now, the timer made on first use
// (owned by `owner`).
void RestartWait(TTimer*& timer, TComponent* owner, unsigned ms, std::function<void()> over) {
    if (!timer) {
        timer = new TTimer(owner);
        timer->SetEnabled(false);
        timer->SetInterval(ms);
        timer->OnTimer = [over = std::move(over)](TObject*) { over(); };
    }
    timer->SetEnabled(false);
    timer->SetEnabled(true);
}

// What a "." in the wizard's receive buffer is, for the sheets of its form.
TScannerDot ClassifyWorkDot(const TTestWorkData& work, std::size_t at) {
    const TScannerSheetLayout layout{.Questions = work.Q, .IdDigits = work.D, .RawMarkBytes = work.RawMarkBytes};
    return ClassifyScannerDot(work.ReceiveBuffer, at, layout);
}

}  // namespace

void TTestWorkData::AttachPort(TSioComPort* port) {
    DetachPort();
    port_ = port;
    if (port_) port_->SetOnTriggerAvail([this](TObject* sender, Word count) { SioComPort1TriggerAvail(sender, count); });
}

void TTestWorkData::DetachPort() {
    if (port_) port_->SetOnTriggerAvail(nullptr);
    port_ = nullptr;
    if (startWait_) startWait_->SetEnabled(false);
    if (dotReplyWait_) dotReplyWait_->SetEnabled(false);
}

void TTestWorkData::SioComPort1TriggerAvail(TObject*, Word count) {
    if (!port_) return;
    std::string bytes;
    bytes.reserve(count);
    for (Word i = 0; i < count; ++i) bytes += port_->ReadChar();
    ReceiveBytes(bytes);
}

void TTestWorkData::SendCommand(const std::string& command) {
    if (OnSendCommand)
        OnSendCommand(command);
    else if (port_)
        port_->WriteString(command);
}

void TTestWorkData::StartScanner() {
    StartPending = true;
    startAsks_ = 0;
    startTold_ = false;
    AskScanner();
}

void TTestWorkData::ScannerUnplugged() {
    // A frame cut off by the unplug never ends: left in the buffer, it would
    // swallow the ready reply and the first sheet after the scanner is back.
    ReceiveBuffer.clear();
    frameSearched_ = 0;
    StartPending = false;
    if (startWait_) startWait_->SetEnabled(false);
}

void TTestWorkData::AskScanner() {
    SendCommand(kScanCmdAttention);
    ++startAsks_;
    // Without a port nobody heard the question, and no answer is awaited.
    if (!OnSendCommand && !port_) return;
    // The wait starts again from this question.
    RestartWait(startWait_, this, kScannerReplyWaitMs, [this] { StartWaitOver(); });
}

void TTestWorkData::StartWaitOver() {
    if (!StartPending) {
        startWait_->SetEnabled(false);
        return;
    }
    // A "K" behind a "." that nothing followed for a whole wait is the ready
    // reply. A status line begun before the silence never ended: it was
    // noise, and the ready reply the next ask brings must not wait behind it.
    if (!ReceiveBuffer.empty() && ReceiveBuffer[0] == '.') {
        const bool ready = ClassifyWorkDot(*this, 0).Kind == sdAwaitingWord;
        ReceiveBuffer.clear();
        frameSearched_ = 0;
        if (ready) {
            ReadyReplied();
            return;
        }
    }
    std::string cause;
    if (startTold_ || startAsks_ < kAsksBeforeTelling) {
        try {
            AskScanner();
            return;
        } catch (const std::exception& e) {
            if (startTold_) return;  // told already; the next wait asks again
            cause = e.what();
        }
    }
    // Told once; the timer goes on, and every wait asks again quietly until
    // the ready reply comes.
    startTold_ = true;
    WorkBusyCursor(false);
    WorkMessage(wmWarning, cause.empty() ? kScannerSilent : std::string(kScannerSilent) + "\r\n(" + cause + ")");
}

void TTestWorkData::DotReplySilent() {
    dotReplyWait_->SetEnabled(false);
    if (!StartPending || ReceiveBuffer.empty() || ReceiveBuffer[0] != '.') return;
    if (ClassifyWorkDot(*this, 0).Kind != sdAwaitingWord) return;
    ReceiveBuffer.clear();
    frameSearched_ = 0;
    ReadyReplied();
}

void TTestWorkData::ReadyReplied() {
    if (dotReplyWait_) dotReplyWait_->SetEnabled(false);
    if (StartPending) {
        StartPending = false;
        if (startWait_) startWait_->SetEnabled(false);
        SendCommand(ScanStartCommand(RawMarkBytes));
    }
    WorkBusyCursor(false);
}

void TTestWorkData::ReceiveBytes(const std::string& bytes) {
    // A buffer changed behind the handler's back is searched anew.
    if (frameSearched_ > ReceiveBuffer.size()) frameSearched_ = 0;
    ReceiveBuffer += bytes;
    // Several replies and frames can arrive in one event (a "K" with the
    // first sheet behind it, two sheets fed quickly, the line end of one
    // sheet with the next): each is handled in turn. A sheet that fails
    // does not cost the ones behind it; the first failure is reported once
    // the buffer is worked off. A frame is taken out of the buffer before
    // it is handled, so a message box that lets the next event in finds
    // the buffer in order.
    std::exception_ptr failure;
    std::size_t at = 0;  // the front of the buffer not dealt with yet
    // The first "E" at or after knownFrom (npos: none), so that the starts
    // of a long run without one do not search it again each.
    std::size_t knownFrom = std::string::npos, knownE = std::string::npos;
    auto take = [&](std::size_t end) {
        std::string text = ReceiveBuffer.substr(at, end - at);
        ReceiveBuffer.erase(0, end);
        at = 0;
        frameSearched_ = 0;
        return text;
    };
    while (at < ReceiveBuffer.size()) {
        const char first = ReceiveBuffer[at];
        if (first == '\r' || first == '\n') {
            // Line ends between replies and frames.
            ++at;
            frameSearched_ = 0;
            continue;
        }
        if (first == 'K') {
            ReadyReplied();
            ++at;
            frameSearched_ = 0;
            continue;
        }
        if (first == '.') {
            // A status reply, "." + text + CR LF, is of no interest; but a
            // "." is also what line noise brings, and then the bytes behind
            // it are read as if it were not there: one decision for both
            // (ClassifyScannerDot).
            frameSearched_ = 0;
            const TScannerDot dot = ClassifyWorkDot(*this, at);
            if (dot.Kind == sdNoise) {
                ++at;
                continue;
            }
            if (dot.Kind == sdStatus) {
                at = dot.End;
                continue;
            }
            // Waits in the buffer for the rest. A "K" that may be the ready
            // reply is taken as it once the scanner has stayed silent behind
            // it for a moment longer than the rest of a status word takes
            // (DotReplySilent); the reply wait is the fallback.
            if (dot.Kind == sdAwaitingWord && StartPending) {
                RestartWait(dotReplyWait_, this, kScannerDotReplySilenceMs, [this] { DotReplySilent(); });
                if (startWait_) {
                    startWait_->SetEnabled(false);
                    startWait_->SetEnabled(true);
                }
            }
            break;
        }
        if (!IsScannerFrameStart(first)) {
            // No frame starts here: noise up to the next byte that may begin
            // something is dropped; text ending in "E" is what is left of a
            // frame whose start was lost.
            const std::size_t next = ReceiveBuffer.find_first_of("S~K.E\r\n", at);
            if (next == std::string::npos) {
                at = ReceiveBuffer.size();
            } else if (ReceiveBuffer[next] == 'E') {
                RejectBrokenTail(take(next + 1));
                knownFrom = std::string::npos;
            } else {
                at = next;
            }
            frameSearched_ = 0;
            continue;
        }
        // A frame: its "E" is looked for only in what was not searched yet.
        const std::size_t from = at + std::max<std::size_t>(frameSearched_, 1);
        if (knownFrom == std::string::npos || knownFrom > from || (knownE != std::string::npos && knownE < from)) {
            knownFrom = from;
            knownE = ReceiveBuffer.find('E', from);
        }
        if (knownE != std::string::npos && knownE - at < kLongestScannerFrame) {
            const std::string frame = take(knownE + 1);
            knownFrom = std::string::npos;
            try {
                HandleFrame(frame);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
            continue;
        }
        if (knownE == std::string::npos && ReceiveBuffer.size() - at < kLongestScannerFrame) {
            // Still arriving.
            frameSearched_ = ReceiveBuffer.size() - at;
            break;
        }
        // Longer than any frame: this start is no frame's, and what follows
        // it is looked at again.
        ++at;
        frameSearched_ = 0;
    }
    ReceiveBuffer.erase(0, at);
    if (ReceiveBuffer.empty()) frameSearched_ = 0;
    ControlsChanged();
    if (failure) std::rethrow_exception(failure);
}

void TTestWorkData::HandleFrame(const std::string& frame) {
    if (frame.empty() || !IsScannerFrameStart(frame[0]) || !ScannerFrameHoldsSheet(frame, D)) {
        RejectBrokenTail(frame);
        return;
    }
    // Before Configuration Next the tables have no questions to fill: the
    // sheet is not read, and the user is told what to do first.
    TDataSet* table = ActivePage == wpScanMaster ? static_cast<TDataSet*>(qmtMaster) : qmtData;
    if (!table->Active()) {
        LogFrame(frame);
        PlayDropSound(false);
        WorkMessage(wmWarning, kSheetBeforeSetUp);
        return;
    }
    if (ActivePage == wpScanMaster)
        ProcessMasterSheet(frame);
    else
        ProcessTestSheet(frame);
}

void TTestWorkData::RejectBrokenTail(const std::string& tail) {
    // It must not become a student or key answers; the bad-scan sound asks
    // for the sheet again.
    LogFrame(tail);
    PlayDropSound(false);
}

void TTestWorkData::LogFrame(const std::string& frame) {
    if (RawFrameLogOn) RawFrameLog += frame + "\r\n";
}

std::string TTestWorkData::DecodeMarkBytes(const std::string& part, bool allowSix) const {
    return ::DecodeMarkBytes(part, allowSix);
}

std::string TTestWorkData::MarkBitsToDigits(Byte markByte, bool allowSix) const {
    return ::MarkBitsToDigits(markByte, allowSix);
}

std::string TTestWorkData::DecodeIdNumber(const std::string& idPart) const { return DecodeScannerId(idPart); }

void TTestWorkData::PlayDropSound(bool good) {
    if (OnDropSound) OnDropSound(this, good);
    DropSounds.PlayDropSound(good);
}

int TTestWorkData::CountPresentAnswers(const std::vector<TField*>& answerFields, bool& complete) const {
    // An answer is present when its field is not null: a question the
    // sheet did not reach holds an empty text and still counts, so the
    // next sheet of the same ID goes on after it.
    int count = 0;
    complete = true;
    for (TField* field : answerFields) {
        if (field->IsNull()) {
            complete = false;
            break;
        }
        ++count;
    }
    if (answerFields.empty()) complete = false;
    return count;
}

bool TTestWorkData::StoreSheetAnswers(const std::string& answers, const std::vector<TField*>& answerFields,
                                      int& count) {
    bool good = true;
    std::string rest = answers;
    for (int i = 0; i < Q; ++i) {
        std::string answer;
        const int n = count + 1;
        if (!rest.empty()) {
            answer = MarkCodeToAnswer(rest.back(), n, OddLabels, EvenLabels);
            rest.pop_back();
        }
        ++count;
        if (n > N || n > static_cast<int>(answerFields.size())) continue;
        TField* field = answerFields[static_cast<std::size_t>(n - 1)];
        field->SetAsString(answer);
        if (answer == "?" || answer == "-") good = false;
    }
    return good;
}

void TTestWorkData::ProcessMasterSheet(const std::string& frame) {
    LogFrame(frame);
    const TScannerFrameParts parts = SplitScannerFrame(frame, D, RawMarkBytes);
    ShowMasterGrid();

    if (qmtMaster->IsEmpty())
        qmtMaster->Append();
    else
        qmtMaster->Edit();
    bool complete = false;
    int count = CountPresentAnswers(masterQ_, complete);
    masterRecNo_->SetAsInteger(1);
    const bool good = StoreSheetAnswers(parts.Answers, masterQ_, count);
    qmtMaster->Post();
    PlayDropSound(good);
}

void TTestWorkData::ProcessTestSheet(const std::string& frame) {
    if (OnResetRowState) OnResetRowState(this);
    LogFrame(frame);
    const TScannerFrameParts parts = SplitScannerFrame(frame, D, RawMarkBytes);
    const std::string idText = DecodeIdNumber(parts.Id);
    if (idText.rfind("BAD", 0) == 0) {
        PlayDropSound(false);
        WorkMessage(wmError, "Invalid ID Number Detected\r\n" + idText.substr(idText.size() > 4 ? 4 : idText.size()) +
                                 "\r\nLook for an ambiguous/double number, fix the problem, and then scan again.");
        return;
    }
    const Int64 id = IdTextToNumber(idText);

    // A new student is scored once the sheet's answers are posted: scored
    // empty on the way in, every question would fill the errors list only
    // to be replaced at once. Should the sheet fail before its post, the
    // new record is scored as it stands.
    bool unscored = false;
    if (!qmtData->IsEmpty() && LocateId(id)) {
        qmtData->Edit();
    } else {
        appendingSheet_ = true;
        try {
            qmtData->Append();
        } catch (...) {
            appendingSheet_ = false;
            throw;
        }
        appendingSheet_ = false;
        unscored = true;
    }

    bool complete = false;
    int count = 0;
    bool good = false;
    try {
        if (unscored) {
            if (RecordCounter++ == 0) ShowStudentGrids();
            dataRecNo_->SetAsInteger(RecordCounter);
            dataIdNo_->SetAsLargeInt(id);
        }
        count = CountPresentAnswers(dataQ_, complete);
        // The grids are told once that the record changed, not once per
        // answer of the sheet.
        qmtData->DisableControls();
        try {
            good = StoreSheetAnswers(parts.Answers, dataQ_, count);
        } catch (...) {
            qmtData->EnableControls();
            throw;
        }
        qmtData->EnableControls();
        qmtData->Post();
    } catch (...) {
        if (unscored) ScoreCurrentRecord();
        throw;
    }
    ShowStudentName();

    if (!complete) {
        PlayDropSound(good);
    } else {
        PlayDropSound(false);
        if (OnResetRowState) OnResetRowState(this);
        if (OnSelectRow) OnSelectRow(this, qmtData->GetBookmark());
        WorkMessage(wmWarning,
                    "All scores have been recorded for this ID already.\r\n"
                    "It is possible that a sheet has been scanned twice or there is an extra sheet for this ID");
    }

    if (cbPrintScan && count >= N && OnPrintStudentReport) OnPrintStudentReport(this);
    LocateId(id);
}
