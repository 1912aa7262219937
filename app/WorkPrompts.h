#pragma once
// The scoring work's messages to the user and its wait cursor, through the
// program's prompt service and screen. They sit in a unit of their own
// because the desktop headers and the dataset headers each declare the
// platform's alignment type, so one source file cannot include both.

#include <cstddef>
#include <string>

enum TWorkMessageType { wmInformation, wmWarning, wmError };

// Each of these first takes away the window of a wait for another program
// (StoreWait): when the program asks something, that wait is over.

// A message box with an OK button.
void WorkMessage(TWorkMessageType type, const std::string& text);
// A Yes/No confirmation; true for Yes.
bool WorkConfirm(const std::string& text);
// An error message with Yes and No buttons; true for Yes.
bool WorkErrorConfirm(const std::string& text);
// The input box: true when confirmed, value then holds the text typed. The
// box takes no more than maxBytes bytes (UTF-8), the size of the column the
// text goes into, so nothing typed is cut when it is stored.
bool WorkInputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                    std::size_t maxBytes);
// The hourglass over the whole program, or the normal cursor again.
void WorkBusyCursor(bool busy);
// Whether the hourglass is shown over the whole program.
bool WorkBusyCursorShown();
// Paints the shown windows now, taking the window system's pending events
// but no user input and no queued calls (while the program waits).
void WorkPaintWindows();
