#pragma once
// Building blocks of the engines' setup dialogs: placing a control, adding
// a page the page list selects, and the key filter of the numeric edits.

#include <cstring>
#include <string>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Controls.h"

// A control of the owner placed on the parent, with its caption (when not
// empty) and bounds.
template <class T>
T* MakeControl(TWinControl* parent, TComponent* owner, const std::string& caption, int l, int t, int w, int h) {
    auto* c = new T(owner);
    c->SetParent(parent);
    if (!caption.empty()) c->SetCaption(caption);
    c->SetBounds(l, t, w, h);
    return c;
}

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
