// Private to the wizard window's source files: how its pages make their
// labels, buttons, check boxes and pictures.
#pragma once

#include <string>

#include "app/BrandResources.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/PlaceControl.h"
#include "platform/gui/StdCtrls.h"

namespace testwork_controls {

// The names-file boxes of the configuration and output pages: Alt+N is
// Next on both pages, so the boxes answer Alt+M.
inline constexpr const char* kNamesBoxCaption = "Use student na&mes file";

inline TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top,
                  const std::string& caption) {
    auto* l = PlaceControl<TLabel>(owner, parent, name, left, top, 10, 16);
    l->SetCaption(caption);
    return l;
}

inline TButton* MakeButton(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
                    const std::string& caption) {
    auto* b = PlaceControl<TButton>(owner, parent, name, left, top, width, 28);
    b->SetCaption(caption);
    return b;
}

inline TCheckBox* MakeCheck(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
                     const std::string& caption, bool checked) {
    auto* c = PlaceControl<TCheckBox>(owner, parent, name, left, top, width, 20);
    c->SetCaption(caption);
    c->SetChecked(checked);
    return c;
}

inline TImage* MakePicture(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
                    int height, const char* picture) {
    auto* image = PlaceControl<TImage>(owner, parent, name, left, top, width, height);
    image->SetStretch(true);
    image->SetProportional(true);
    if (picture) LoadEmbeddedPicture(picture, image->Picture());
    return image;
}

}  // namespace testwork_controls
