#include "app/QuestionEditors.h"

#include "platform/gui/PlaceControl.h"

TQuestionPlace QuestionPlace(int n) {
    // Questions 1-10 in column 1, 11-20 in column 2 and so on: the ceiling
    // of n / 10, in whole numbers, so no rounding mode of the processor is
    // involved.
    const int k = (n + 9) / 10;
    const int r = (n - 1) % 10 + 1;
    return {(k - 1) * 80 + 8, (r - 1) * 25 + 14, (k - 1) * 80 + 40, (r - 1) * 25 + 10};
}

TQuestionEditor PlaceQuestionEditor(TComponent* owner, TWinControl* parent, const std::string& fieldPrefix, int n,
                                    TDataSource* source, const TKeyPressEvent& onKeyPress) {
    const std::string field = fieldPrefix + std::to_string(n);
    const TQuestionPlace place = QuestionPlace(n);
    auto* label = PlaceControl<TLabel>(owner, parent, "lbl" + field, place.LabelLeft, place.LabelTop,
                                       kQuestionLabelWidth, 16);
    label->SetAutoSize(false);
    label->SetAlignment(taRightJustify);
    label->SetCaption(std::to_string(n));
    auto* edit = PlaceControl<TDBEdit>(owner, parent, "dbe" + field, place.EditLeft, place.EditTop,
                                       kQuestionEditWidth, 22);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    edit->OnKeyPress = onKeyPress;
    return {label, edit};
}
