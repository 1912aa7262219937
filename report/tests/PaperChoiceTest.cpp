// A paper chosen by name in the printer set-up is the paper the pages are
// printed on: most papers a printer offers have no platform paper number
// ("B5", "A0", "11x14", ...), and such a paper keeps its size and name
// through the page layout and the job. Here the PDF-file printer, whose
// file pdfinfo reads; CupsPrintTest.cpp does the same for a print queue.
#include <QTest>

#include <filesystem>

#include "platform/core/UiQueue.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Prompts.h"
#include "platform/print/Printers.h"
#include "report/PrinterDevice.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"
#include "report/tests/ReportTestSupport.h"
#include "report/tests/ToolRunner.h"

namespace {

TEST(PaperChoiceTest, PdfFilePrinterPrintsOnTheIsoB5ChosenInTheSetup) {
    ASSERT_TRUE(HaveTool("pdfinfo")) << "pdfinfo is not installed (scripts/deps.sh)";
    TNoPrintQueue noQueue;
    UiQueue::Reset();
    Application->Initialize();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("paper-choice-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "b5.pdf").string();

    TScriptedPrompts prompts;
    prompts.OnFailure = [](const std::string& m) { ADD_FAILURE() << m; };
    prompts.AnswerWith([](const PromptRequest& r) {
        EXPECT_EQ(r.Kind, PromptKind::PrinterSetup);
        EXPECT_EQ(r.PrinterName, PdfFilePrinterName);
        EXPECT_NE(std::find(r.Papers.begin(), r.Papers.end(), "B5"), r.Papers.end());
        return SetupAnswer(PdfFilePrinterName, "B5", "", 0, 0, 1);
    });
    prompts.AnswerFile(file, "Print to File");

    TVzSystem system(nullptr);
    system.DefaultDest = rdPrinter;
    system.SystemOptions &= ~(1u << soShowStatus);
    system.OnPrint = [](TObject* sender) {
        auto* w = static_cast<TBaseReport*>(sender);
        w->SetFont("Arial", 12);
        w->PrintXY(1, 1, "Scores on B5");
        w->NewPage();
        w->PrintXY(1, 1, "Page two");
    };
    UiQueue::Post([&] {
        auto* form = dynamic_cast<TVPSetupForm*>(Screen->ActiveForm());
        if (!form) {
            ADD_FAILURE() << "the output options window is not showing";
            return;
        }
        QTest::mouseClick(form->SetupBtn->Widget(), Qt::LeftButton);
        QTest::mouseClick(form->OKBtn->Widget(), Qt::LeftButton);
    });
    system.RunReport();
    EXPECT_EQ(prompts.Pending(), 0u);
    TPrinterSettings* kept = GetPrinterDevice()->GetDevMode();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->PaperName, "B5");

    // ISO B5 is 176 x 250 mm: 499 x 709 points, on every page.
    int code = 0;
    const std::string info = RunTool("pdfinfo -f 1 -l 2 '" + file + "'", code);
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    for (const char* page : {"Page    1 size:  499 x 709 pts", "Page    2 size:  499 x 709 pts"})
        EXPECT_NE(info.find(page), std::string::npos) << info;
    std::filesystem::remove_all(dir);
    Application->ResetForTesting();
}

}  // namespace
