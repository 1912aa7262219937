// The production prompt service: Qt dialogs. On a headless platform
// (offscreen, minimal) nobody could answer a dialog, so the prompt is
// written to standard error and dismissed instead of blocking forever.

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QValidator>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <cstdio>

#include "platform/gui/Graphics.h"
#include "platform/gui/Prompts.h"

namespace {

bool Headless() {
    QString p = QGuiApplication::platformName();
    return p == "offscreen" || p == "minimal";
}

// "Text files (*.txt)|*.txt|All files|*.*" to Qt's "Text files (*.txt);;All files (*)".
QString QtFilter(const std::string& filter, int index, QString* selected) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QStringList list = patterns.split(' ', Qt::SkipEmptyParts);
        for (QString& p : list)
            if (p == "*.*") p = "*";
        QString entry = parts[i] + " (" + list.join(' ') + ")";
        out << entry;
        if (selected && i / 2 + 1 == index) *selected = entry;
    }
    return out.join(";;");
}

// Maps the request's message type to an icon and its button set to Qt standard buttons, runs the
// box, then maps the clicked standard button back to a modal result.
PromptAnswer AskMessage(const PromptRequest& r) {
    QMessageBox box;
    switch (r.Type) {
        case mtWarning: box.setIcon(QMessageBox::Warning); break;
        case mtError: box.setIcon(QMessageBox::Critical); break;
        case mtInformation: box.setIcon(QMessageBox::Information); break;
        case mtConfirmation: box.setIcon(QMessageBox::Question); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setWindowTitle(QString::fromStdString(r.Caption));
    box.setText(QString::fromStdString(r.Text));
    // Each row ties a requested button to the Qt button shown and the result reported. mbAll and
    // mbYesToAll share YesToAll, so one click can match both rows.
    struct B { TMsgDlgBtn btn; QMessageBox::StandardButton std; TModalResult mr; };
    const B table[] = {
        {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
        {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
        {mbHelp, QMessageBox::Help, mrNone},      {mbClose, QMessageBox::Close, mrClose},
    };
    QMessageBox::StandardButtons buttons;
    for (const auto& b : table)
        if (r.Buttons.Contains(b.btn)) buttons |= b.std;
    // A request naming no button in the table still gets OK, so the box can always be closed.
    if (!buttons) buttons = QMessageBox::Ok;
    box.setStandardButtons(buttons);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Starting from the dismissal answer means a box closed without any clicked button answers as
    // if dismissed.
    PromptAnswer a = DismissAnswer(r);
    if (clicked) {
        auto std = box.standardButton(clicked);
        for (const auto& b : table)
            if (b.std == std && r.Buttons.Contains(b.btn)) a.Result = b.mr;
    }
    return a;
}

// Refuses an edit that would make the text longer than a number of bytes
// in UTF-8: the character that would pass the limit is not taken, so what
// the box shows is what the caller gets.
class Utf8ByteLimit : public QValidator {
public:
    // The validator is parented to the edit, so Qt deletes it with the edit.
    Utf8ByteLimit(std::size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int&) const override {
        // The whole text is measured on each edit, and Invalid makes the edit refuse the change.
        // With a limit of 4, "abc" plus "é" (two bytes in UTF-8) makes 5 bytes and is refused.
        return static_cast<std::size_t>(input.toUtf8().size()) <= maxBytes_ ? Acceptable : Invalid;
    }

private:
    std::size_t maxBytes_;
};

// On cancel the caller's own Value comes back unchanged, so the answer always carries a string.
PromptAnswer AskInput(const PromptRequest& r) {
    QInputDialog box;
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(QString::fromStdString(r.Caption));
    box.setLabelText(QString::fromStdString(r.Text));
    box.setTextValue(QString::fromStdString(r.Value));
    if (r.MaxBytes > 0) {
        // The dialog's line edit is looked up among its children. If none is found, an exception
        // is raised rather than showing a box without the limit.
        auto* edit = box.findChild<QLineEdit*>();
        if (!edit) throw Exception("The input box has no edit to limit.");
        edit->setValidator(new Utf8ByteLimit(r.MaxBytes, edit));
    }
    const bool ok = box.exec() == QDialog::Accepted;
    PromptAnswer a;
    a.Result = ok ? mrOk : mrCancel;
    a.Value = ok ? box.textValue().toStdString() : r.Value;
    return a;
}

// Save mode accepts names that need not exist. Open mode takes only existing files, one or several
// depending on MultiSelect.
PromptAnswer AskFile(const PromptRequest& r) {
    QFileDialog dlg(nullptr, QString::fromStdString(r.Caption));
    bool save = r.Kind == PromptKind::SaveFile;
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : (r.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    // Qt confirms overwriting by default, so the option is set only when the request turns
    // confirmation off.
    if (save && !r.ConfirmOverwrite) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    QString selected;
    if (!r.Filter.empty()) {
        dlg.setNameFilter(QtFilter(r.Filter, r.FilterIndex, &selected));
        // selected stays empty when FilterIndex names no entry, and Qt's first filter then remains
        // current.
        if (!selected.isEmpty()) dlg.selectNameFilter(selected);
    }
    if (!r.InitialDir.empty()) dlg.setDirectory(QString::fromStdString(r.InitialDir));
    if (!r.DefaultExt.empty()) {
        // The suffix is handed to Qt without its dot, so ".txt" and "txt" both become "txt".
        std::string ext = r.DefaultExt[0] == '.' ? r.DefaultExt.substr(1) : r.DefaultExt;
        dlg.setDefaultSuffix(QString::fromStdString(ext));
    }
    if (!r.Value.empty()) dlg.selectFile(QString::fromStdString(r.Value));
    PromptAnswer a;
    a.Result = mrCancel;
    // An accepted dialog that returns no file still answers mrCancel.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
        a.Result = mrOk;
        for (const QString& f : dlg.selectedFiles()) a.Files.push_back(f.toStdString());
        a.Value = a.Files.front();
        QStringList filters = dlg.nameFilters();
        // Reported 1-based like the request. A filter missing from the list gives indexOf -1, so
        // 0.
        a.FilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    }
    return a;
}

PromptAnswer AskColor(const PromptRequest& r) {
    // Red sits in the low byte, green in the next, blue in the third. For 0x00FF8000 that is red
    // 0x00, green 0x80, blue 0xFF.
    const QColor initial(r.Color & 0xFF, (r.Color >> 8) & 0xFF, (r.Color >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(initial, nullptr, QString::fromStdString(r.Caption));
    PromptAnswer a;
    // getColor returns an invalid colour when cancelled, and then the request's colour is returned
    // as given.
    a.Result = chosen.isValid() ? mrOk : mrCancel;
    a.Color = chosen.isValid() ? std::int32_t(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)) : r.Color;
    return a;
}

PromptAnswer AskPrint(const PromptRequest& r) {
    QPrinter printer;
    if (!r.PrinterName.empty()) printer.setPrinterName(QString::fromStdString(r.PrinterName));
    printer.setCopyCount(std::max(1, r.Copies));
    // From is raised to at least MinPage, and To is at least From and at most MaxPage. MinPage 1,
    // MaxPage 10, FromPage 3, ToPage 0 gives pages 3 to 3.
    if (r.MaxPage > 0) printer.setFromTo(std::max(r.MinPage, r.FromPage), std::min(r.MaxPage, std::max(r.ToPage, r.FromPage)));
    QPrintDialog dlg(&printer);
    dlg.setWindowTitle(QString::fromStdString(r.Caption));
    if (r.MaxPage > 0) dlg.setMinMax(std::max(1, r.MinPage), r.MaxPage);
    PromptAnswer a;
    a.Result = mrCancel;
    if (dlg.exec() == QDialog::Accepted) {
        a.Result = mrOk;
        a.PrinterName = printer.printerName().toStdString();
        a.Copies = printer.copyCount();
        a.FromPage = printer.fromPage();
        a.ToPage = printer.toPage();
        // Any Qt range other than a selection or page numbers, such as all pages or the current
        // page, is reported as all pages.
        switch (printer.printRange()) {
            case QPrinter::Selection: a.PrintRange = prSelection; break;
            case QPrinter::PageRange: a.PrintRange = prPageNums; break;
            default: a.PrintRange = prAllPages; break;
        }
    }
    return a;
}

// The printer set-up window: printer, paper size and source, orientation,
// two-sided printing and copies. The lists follow the printer chosen.
PromptAnswer AskPrinterSetup(PromptRequest r) {
    // r is a copy because the refill below rewrites it while the dialog runs; the caller's request
    // is never changed.
    QDialog dlg;
    dlg.setWindowTitle(QString::fromStdString(r.Caption));
    auto* form = new QFormLayout;
    auto* printer = new QComboBox;
    auto* paper = new QComboBox;
    auto* source = new QComboBox;
    auto* portrait = new QRadioButton("P&ortrait");
    auto* landscape = new QRadioButton("&Landscape");
    auto* sides = new QComboBox;
    auto* copies = new QSpinBox;
    // The names let findChild look each control up.
    printer->setObjectName("printer");
    paper->setObjectName("paper");
    source->setObjectName("source");
    sides->setObjectName("sides");
    copies->setObjectName("copies");
    for (const auto& name : r.Printers) printer->addItem(QString::fromStdString(name));
    // This runs before the signal is connected, so the initial choice triggers no refill. A name
    // not in the list leaves the first printer selected.
    printer->setCurrentText(QString::fromStdString(r.PrinterName));
    sides->addItems({"One-sided", "Two-sided, long edge", "Two-sided, short edge"});
    // fill rereads r on every call, so after RefillForPrinter updates r the lists follow the new
    // printer. The spin box clamps its value into the new copy range.
    auto fill = [&] {
        paper->clear();
        for (const auto& name : r.Papers) paper->addItem(QString::fromStdString(name));
        paper->setCurrentText(QString::fromStdString(r.Paper));
        source->clear();
        for (const auto& name : r.Sources) source->addItem(QString::fromStdString(name));
        source->setCurrentText(QString::fromStdString(r.Source));
        source->setEnabled(!r.Sources.empty());
        sides->setEnabled(r.CanDuplex);
        if (!r.CanDuplex) sides->setCurrentIndex(0);
        copies->setRange(1, std::max(1, r.MaxCopies));
    };
    (r.Orientation == 1 ? landscape : portrait)->setChecked(true);
    // The index is clamped into the three entries. It is set before fill, so a printer without
    // duplex forces it back to one-sided.
    sides->setCurrentIndex(std::clamp(r.Duplex, 0, 2));
    fill();
    // The value is set after fill so that the MaxCopies range is already in place; a larger count
    // is clamped to it.
    copies->setValue(std::max(1, r.Copies));
    // The lambda captures r and fill by reference, which holds because dlg, and the connection
    // with it, ends with this function. Without RefillForPrinter the lists stay as first given.
    QObject::connect(printer, &QComboBox::currentTextChanged, &dlg, [&](const QString& name) {
        if (!r.RefillForPrinter) return;
        r.PrinterName = name.toStdString();
        r.RefillForPrinter(r);
        fill();
    });
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portrait);
    orientation->addWidget(landscape);
    form->addRow("&Printer:", printer);
    form->addRow("Paper si&ze:", paper);
    form->addRow("Paper so&urce:", source);
    form->addRow("Orientation:", orientation);
    form->addRow("&Two-sided:", sides);
    form->addRow("&Copies:", copies);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Installing the layout on dlg reparents every widget created above to the dialog, which
    // deletes them when it goes out of scope.
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(buttons);
    PromptAnswer a;
    a.Result = mrCancel;
    if (dlg.exec() == QDialog::Accepted) {
        a.Result = mrOk;
        a.PrinterName = printer->currentText().toStdString();
        a.Paper = paper->currentText().toStdString();
        a.Source = source->currentText().toStdString();
        a.Orientation = landscape->isChecked() ? 1 : 0;
        a.Duplex = sides->currentIndex();
        a.Copies = copies->value();
    }
    return a;
}

class QtPrompts : public TPromptService {
public:
    PromptAnswer Ask(const PromptRequest& r) override {
        // This runs before Headless, which reads the platform name from the running application.
        EnsureGuiApplication();
        if (Headless()) {
            std::fprintf(stderr, "Prompt on a headless display, dismissed: %s: %s\n", PromptKindName(r).c_str(),
                         r.Text.c_str());
            return DismissAnswer(r);
        }
        // The arrow cursor is pushed once here and popped once on each way out, normal or by
        // exception, so Qt's override stack stays balanced.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        PromptAnswer a;
        try {
            // A kind not listed here returns a default-constructed answer.
            switch (r.Kind) {
                case PromptKind::Message: a = AskMessage(r); break;
                case PromptKind::Input: a = AskInput(r); break;
                case PromptKind::OpenFile:
                case PromptKind::SaveFile: a = AskFile(r); break;
                case PromptKind::Print: a = AskPrint(r); break;
                case PromptKind::PrinterSetup: a = AskPrinterSetup(r); break;
                case PromptKind::Color: a = AskColor(r); break;
            }
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        return a;
    }
};

}  // namespace

// A function-local static built on the first call. The class has no fields, so one shared instance
// serves every caller.
TPromptService& QtPromptService() {
    static QtPrompts service;
    return service;
}
