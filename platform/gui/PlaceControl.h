#pragma once
// How the program's windows make their controls: one call gives a control
// its owner, parent, name and bounds, and its caption where it has one.

#include <string>

#include "platform/gui/Controls.h"

// The caption goes in before the bounds, so a label that sizes itself to
// its text still ends up with the bounds given here; a label that is to
// take its size from the text has its caption set after this call.
template <class T>
T* PlaceControl(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
                int height, const std::string& caption = {}) {
    auto* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    if (!caption.empty()) control->SetCaption(caption);
    control->SetBounds(left, top, width, height);
    return control;
}
