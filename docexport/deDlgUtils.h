#pragma once
// Building blocks of the engines' setup dialogs: adding a page the page
// list selects, and the key filter of the numeric edits. Controls are
// placed with the program's one PlaceControl call.

#include <cstring>
#include <string>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PlaceControl.h"

// A page of the page control without a tab: the dialog's page list
// selects it.
inline TTabSheet* MakeListedPage(TComponent* owner, TPageControl* pages, const std::string& caption) {
    auto* p = new TTabSheet(owner);
    p->SetPageControl(pages);
    p->SetCaption(caption);
    p->SetTabVisible(false);
    return p;
}

// Key filter of the numeric edits: digits and backspace pass, and so does
// any character of the extra ones; every other key is dropped.
inline void KeepNumberKey(char& key, const char* extra) {
    const bool keep = (key >= '0' && key <= '9') || key == '\b' || (key != 0 && std::strchr(extra, key));
    if (!keep) key = 0;
}
