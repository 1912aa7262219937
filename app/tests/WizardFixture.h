#pragma once
// The fixture of the wizard's window tests: a wizard made and shown on the
// welcome window's behalf, freed after the test, and the sheet frames the
// scanner would send for its current form.

#include <string>

#include "app/fmTestWork.h"
#include "app/tests/WindowTestSupport.h"
#include "tools/scansim/SimScript.h"

class WizardFixture : public WindowTest {
protected:
    void TearDown() override {
        if (wizard) CloseWizard();
        WindowTest::TearDown();
    }
    TfrmTestWork* Open() {
        wizard = new TfrmTestWork(Application);
        wizard->Show();
        return wizard;
    }
    void CloseWizard() {
        wizard->Close();
        delete wizard;
        wizard = nullptr;
    }
    // The shown wizard walked to its Scan Tests page: a test of form 0502
    // with four questions, its key "DCBA" scanned, no student yet.
    void WalkToScanTestsPage(const std::string& testName) {
        wizard->edtTestName->SetText(testName);
        wizard->edtFormNo->SetText("0502");
        wizard->edtQty->SetText("4");
        wizard->btnNext[0]->Click();
        wizard->btnNext[1]->Click();
        wizard->Work()->ReceiveBytes(Frame("", "DCBA"));
        wizard->btnNext[2]->Click();
    }
    // The same, on to the Output page with no student.
    void WalkToOutputPage(const std::string& testName) {
        WalkToScanTestsPage(testName);
        wizard->btnNext[3]->Click();
    }
    // A sheet of the wizard's form (its questions and ID digits).
    std::string Frame(const std::string& id, const std::string& answers) const {
        TSimScript sim;
        sim.Questions = wizard->Work()->Q;
        sim.IdDigits = wizard->Work()->D;
        TSimSheet sheet;
        sheet.Id = id;
        sheet.Answers = answers;
        return EncodeSimFrame(sim, sheet, false);
    }

    TfrmTestWork* wizard = nullptr;
};
