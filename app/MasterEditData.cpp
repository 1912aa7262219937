/*
 * Holds the key filters and defaults of the answer-key editors. TEditMasterData upper-cases each
 * typed key and drops it unless it is an allowed label, "-" or "?". It also flags blank or
 * placeholder values and lists one point column, P1 onward, per question. TPenaltySetupData puts
 * the master row into edit state with null penalties S1 onward set to zero, and can set every
 * penalty to one value.
 */
#include "app/MasterEditData.h"

#include <cctype>

#include "app/Brand.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/data/Field.h"

namespace {
constexpr char kBackspace = 8;
}

void TEditMasterData::KeyPress(char& key) const {
    if (key == kBackspace) return;
    key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    // Backspace passes untouched, and both sides are upper-cased. With labels "abcd", typing "c"
    // gives "C", while "x" becomes 0 and is dropped.
    const std::string allowed = UpperCase(AllowedLabels) + "-?";
    if (key == 0 || allowed.find(key) == std::string::npos) key = 0;
}

bool TEditMasterData::Highlighted(const std::string& value) {
    return value == "?" || Trim(value).empty() || value == "-";
}

std::vector<TEditMasterData::TColumn> TEditMasterData::PointColumns() const {
    std::vector<TColumn> columns;
    for (int n = 1; n <= QtyQuestions; ++n) columns.push_back({"P" + std::to_string(n), "P" + std::to_string(n)});
    return columns;
}

std::string TPenaltySetupData::Caption() {
    return CurrentBrand() == TBrand::Ombrix ? "Ombrix Question Penalty Setup" : "Veltmach Question Penalty Setup";
}

void TPenaltySetupData::PrepareKey() {
    edtDPoint.SetText("0");
    // A row already in edit or insert state is left as it is; an empty table gets a new row. Only
    // null penalties are set to 0.
    if (MasterTable->State() != dsEdit && MasterTable->State() != dsInsert) {
        if (MasterTable->IsEmpty())
            MasterTable->Append();
        else
            MasterTable->Edit();
    }
    for (int n = 1; n <= QtyQuestions; ++n) {
        TField* penalty = MasterTable->FieldByName("S" + std::to_string(n));
        if (penalty->IsNull()) penalty->SetAsFloat(0);
    }
}

void TPenaltySetupData::BitBtn1Click() {
    if (MasterTable->State() != dsEdit && MasterTable->State() != dsInsert) MasterTable->Edit();
    double value = 0;
    // Text that is not a number sets every penalty to 1, not to 0.
    if (!TryStrToFloat(edtDPoint.Text(), value)) value = 1;
    for (int n = 1; n <= QtyQuestions; ++n) MasterTable->FieldByName("S" + std::to_string(n))->SetAsFloat(value);
}

void TPenaltySetupData::PenaltyKeyPress(char& key) {
    // Only Backspace, digits and a point pass; the text is not checked for a second point.
    if (key == kBackspace || key == '.' || (key >= '0' && key <= '9')) return;
    key = 0;
}

