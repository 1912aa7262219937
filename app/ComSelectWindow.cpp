/*
 * Builds a fixed-layout dialog asking for another serial port when the configured one is not
 * valid, and hooks it into the serial layer. RunComSelectWindow copies a TComSelectForm's texts
 * and port list into a new window, shows it modally and writes the chosen index back.
 * InstallWindowServices registers that runner and routes serial exceptions to the application's
 * handler; RemoveWindowServices clears both.
 */
#include "app/ComSelectWindow.h"

#include "platform/gui/PlaceControl.h"
#include "serial/ComSelectForm.h"
#include "serial/SioComPort.h"

TComSelectWindow::TComSelectWindow(TComponent* owner) : TForm(owner) {
    SetName("ComSelectForm");
    SetCaption("Select Port");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetClientWidth(300);
    SetClientHeight(150);

    Bevel1 = PlaceControl<TBevel>(this, this, "Bevel1", 8, 8, 284, 56);

    Label1 = PlaceControl<TLabel>(this, this, "Label1", 20, 16, 260, 16);
    Label1->SetCaption("The configured serial port is not valid.");

    Label2 = PlaceControl<TLabel>(this, this, "Label2", 20, 38, 260, 16);
    Label2->SetCaption("Please choose another port.");

    PortsComboBox = PlaceControl<TComboBox>(this, this, "PortsComboBox", 8, 76, 120, 24);
    PortsComboBox->SetStyle(csDropDownList);

    OkBtn = PlaceControl<TButton>(this, this, "OkBtn", 124, 112, 80, 27, "OK");
    OkBtn->SetDefault(true);
    OkBtn->SetModalResult(mrOk);

    AbortBtn = PlaceControl<TButton>(this, this, "AbortBtn", 212, 112, 80, 27, "Cancel");
    AbortBtn->SetCancel(true);
    AbortBtn->SetModalResult(mrCancel);
    DoCreate();
}

void TComSelectWindow::Load(const TComSelectForm& form) {
    SetCaption(form.Caption);
    Label1->SetCaption(form.Label1);
    Label2->SetCaption(form.Label2);
    OkBtn->SetCaption(form.OkBtn);
    AbortBtn->SetCaption(form.AbortBtn);
    // The items are cleared first so loading twice does not repeat ports, and the index is set
    // only after the items exist.
    PortsComboBox->Items()->Clear();
    for (const std::string& port : form.PortsComboBox) PortsComboBox->Items()->Add(port);
    PortsComboBox->SetItemIndex(form.ItemIndex);
}

bool RunComSelectWindow(TComSelectForm& form) {
    auto* window = new TComSelectWindow(Application);
    bool ok = false;
    try {
        window->Load(form);
        ok = window->ShowModal() == mrOk;
        // The index is written back even after Cancel, so callers must go by the returned flag and
        // not by ItemIndex alone.
        form.ItemIndex = window->PortsComboBox->ItemIndex();
    } catch (...) {
        // Deleting here and again after the try covers both ways out. An exception from Load or
        // ShowModal is rethrown only after the window is gone.
        delete window;
        throw;
    }
    delete window;
    return ok;
}

void InstallWindowServices() {
    SetComSelectRunner(RunComSelectWindow);
    SetSioExceptionHandler([](const std::exception_ptr& e) { Application->HandleException(e); });
}

void RemoveWindowServices() {
    SetComSelectRunner(nullptr);
    SetSioExceptionHandler(nullptr);
}
