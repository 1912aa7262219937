#pragma once
// The key's per-question edits: the point values on the wizard's second
// page and the penalties of the penalty dialog. Each question has its
// number in a right-aligned label and, beside it, an edit bound to its
// field of the key's row; ten questions make a column.

#include <string>

#include "app/DBEdit.h"

class TDataSource;

// Where question n's label and edit go in their scroll box: ten rows a
// column, column k = the ceiling of n / 10.
struct TQuestionPlace {
    int LabelLeft, LabelTop, EditLeft, EditTop;
};
TQuestionPlace QuestionPlace(int n);
inline constexpr int kQuestionLabelWidth = 22;
inline constexpr int kQuestionEditWidth = 35;

struct TQuestionEditor {
    TLabel* Label;
    TDBEdit* Edit;
};

// Places question n's label "lbl<F>" and edit "dbe<F>" on `parent`, where
// F = fieldPrefix + n is the field of `source` the edit is bound to;
// `onKeyPress` sees each character typed into the edit.
TQuestionEditor PlaceQuestionEditor(TComponent* owner, TWinControl* parent, const std::string& fieldPrefix, int n,
                                    TDataSource* source, const TKeyPressEvent& onKeyPress);
