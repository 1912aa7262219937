/*
 * Keeps the process-wide printer list and the selected printer, read lazily either from Qt's
 * printer info or from a list that tests install, and runs the print dialog through the prompt
 * service. Every TPrinter query calls Load first when the list has not been read yet. Refresh
 * reloads the list and finds the old selection again by name. On acceptance, the print dialog
 * selects the answered printer in the shared TPrinter.
 */
#include "platform/print/Printers.h"

#include <QPrinterInfo>

#include "platform/gui/Graphics.h"

namespace {
struct TestList {
    bool use = false;
    std::vector<std::string> names;
    std::string defaultName;
};
// A function-local static, so the test list exists before first use and is shared by
// SetPrinterListForTesting and Load.
TestList& Testing() {
    static TestList t;
    return t;
}
}  // namespace

void SetPrinterListForTesting(bool use, const std::vector<std::string>& names, const std::string& defaultName) {
    // Refreshes at once, so the singleton sees the new list and keeps its selection while that
    // printer's name is still present.
    Testing() = {use, names, defaultName};
    Printer()->Refresh();
}

TPrinter* Printer() {
    // Created on the first call and never deleted; every caller shares this one object and its
    // selection.
    static TPrinter* printer = new TPrinter;
    return printer;
}

TPrinter::TPrinter() = default;

void TPrinter::Load() {
    printers_.Clear();
    defaultIndex_ = -1;
    std::string defaultName;
    if (Testing().use) {
        for (const auto& n : Testing().names) printers_.Add(n);
        defaultName = Testing().defaultName;
    } else {
        EnsureGuiApplication();
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) printers_.Add(info.printerName().toStdString());
        defaultName = QPrinterInfo::defaultPrinterName().toStdString();
        // Only the system list gets the PDF-file printer appended; a test list is taken exactly as
        // given.
        if (printers_.IndexOf(PdfFilePrinterName) < 0) printers_.Add(PdfFilePrinterName);
    }
    // If the default name occurs more than once, the last match wins; no match leaves -1.
    for (int i = 0; i < printers_.Count(); ++i)
        if (printers_[i] == defaultName) defaultIndex_ = i;
    loaded_ = true;
}

const TStringList& TPrinter::Printers() {
    if (!loaded_) Load();
    return printers_;
}

int TPrinter::DefaultPrinterIndex() {
    if (!loaded_) Load();
    return defaultIndex_;
}

int TPrinter::PrinterIndex() {
    if (!loaded_) Load();
    if (index_ >= 0) return index_;
    // The default printer, or the first one when none is marked default.
    if (defaultIndex_ >= 0) return defaultIndex_;
    return printers_.Count() > 0 ? 0 : -1;
}

void TPrinter::SetPrinterIndex(int index) {
    if (!loaded_) Load();
    // -1 passes this check and means "follow the default".
    if (index < -1 || index >= printers_.Count())
        throw EPrinter("Printer selected is not valid");
    index_ = index;
}

std::string TPrinter::PrinterName() {
    int i = PrinterIndex();
    return i >= 0 ? printers_[i] : std::string();
}

bool TPrinter::SelectPrinter(const std::string& name) {
    if (!loaded_) Load();
    int i = printers_.IndexOf(name);
    if (i < 0) return false;
    index_ = i;
    return true;
}

void TPrinter::Refresh() {
    // The name is read before Load clears the list; a selected printer that has gone becomes -1,
    // which means the default.
    std::string selected = index_ >= 0 && loaded_ && index_ < printers_.Count() ? printers_[index_] : std::string();
    Load();
    index_ = selected.empty() ? -1 : printers_.IndexOf(selected);
}

bool TPrintDialog::Execute() {
    PromptRequest r;
    r.Kind = PromptKind::Print;
    r.Caption = "Print";
    r.Text = "Print";
    r.PrinterName = Printer()->PrinterName();
    r.Copies = Copies;
    r.FromPage = FromPage;
    r.ToPage = ToPage;
    r.MinPage = MinPage;
    r.MaxPage = MaxPage;
    r.PrintRange = PrintRange;
    PromptAnswer a = PromptService().Ask(r);
    if (!a.Accepted()) return false;
    // An unknown name leaves the selection as it was, because SelectPrinter then returns false.
    // Non-positive copies and pages keep the dialog's own values, while the range is always taken
    // from the answer.
    if (!a.PrinterName.empty()) Printer()->SelectPrinter(a.PrinterName);
    if (a.Copies > 0) Copies = a.Copies;
    if (a.FromPage > 0) FromPage = a.FromPage;
    if (a.ToPage > 0) ToPage = a.ToPage;
    PrintRange = a.PrintRange;
    return true;
}
