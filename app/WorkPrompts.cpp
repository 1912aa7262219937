#include "app/WorkPrompts.h"

#include "app/StoreWait.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Prompts.h"

// A question means no wait for another program runs any more: a window
// saying the program waits would stand over the question.

void WorkMessage(TWorkMessageType type, const std::string& text) {
    StoreWaitEnd();
    const TMsgDlgType dlgType = type == wmError ? mtError : type == wmWarning ? mtWarning : mtInformation;
    MessageDlg(text, dlgType, {mbOK});
}

bool WorkConfirm(const std::string& text) {
    StoreWaitEnd();
    return MessageDlg(text, mtConfirmation, mbYesNo) == mrYes;
}

bool WorkErrorConfirm(const std::string& text) {
    StoreWaitEnd();
    return MessageDlg(text, mtError, mbYesNo) == mrYes;
}

bool WorkInputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                    std::size_t maxBytes) {
    StoreWaitEnd();
    return InputQuery(caption, prompt, value, maxBytes);
}

void WorkBusyCursor(bool busy) { Screen->SetCursor(busy ? crHourGlass : crDefault); }

bool WorkBusyCursorShown() { return Screen && Screen->Cursor() == crHourGlass; }

void WorkPaintWindows() { PaintShownForms(); }
