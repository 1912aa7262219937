// Printing a grid through the report system: a recording printer, the
// preview window and a PDF file checked with qpdf and pdftotext.
#include "dbgrid/tests/DBGridTestSupport.h"

#include <filesystem>
#include <map>

#include <QImage>

#include "dbgrid/grPrintDbGrid.h"
#include "grid/TSImageList.h"
#include "platform/core/UiQueue.h"
#include "platform/data/DataSet.h"
#include "report/PreviewForm.h"
#include "report/RenderPDF.h"
#include "report/ReportSystem.h"
#include "report/tests/ReportTestSupport.h"

namespace {

// Runs a shell command and returns all it writes to standard output; if the pipe cannot be opened
// the result is empty, so a later find on it fails the check instead of throwing.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Each test gets a grid bound to 120 records named Student 001 to Student 120, a print title, a
// total on the Amount column and a fresh folder for its files.
class DBGridReport : public DBGridFixture {
protected:
    // The printer set and the UI queue are prepared before the base fixture's own setup runs, and
    // TearDown undoes them in the reverse order.
    void SetUp() override {
        printers.UseLab();
        UiQueue::Reset();
        DBGridFixture::SetUp();
        // The table is owned by the fixture's form, which is why no test deletes it.
        amounts = new TqmtMemTable(form);
        amounts->FieldDefs().Add("Name", ftString, 20);
        amounts->FieldDefs().Add("Amount", ftString, 12);
        amounts->Open();
        // Controls stay disabled while the 120 records are appended and posted, and are enabled
        // again before the grid is bound.
        amounts->DisableControls();
        for (int i = 1; i <= 120; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Student %03d", i);
            amounts->Append();
            amounts->FieldByName("Name")->SetAsString(name);
            // Totals as the report shows them: 1,200 + $3.50 + 2 = $1,205.50.
            amounts->FieldByName("Amount")->SetAsString(i == 1 ? "1,200" : i == 2 ? "$3.50" : i == 3 ? "2" : "0");
            amounts->Post();
        }
        // The first record is current when the grid is bound, so each test starts at record 1.
        amounts->First();
        amounts->EnableControls();
        source->SetDataSet(amounts);
        Bind();
        // Only Amount prints a total; the three nonzero strings in different formats add up to the
        // $1,205.50 the PDF test looks for.
        grid->GetCol(Variant("Amount"))->SetPrintTotals(true);
        grid->SetPrintTitle("Class Amounts");
        // The folder name carries the process id, so two runs of the suite at once do not share
        // files; TearDown removes the folder with everything printed into it.
        dir = std::filesystem::temp_directory_path() / ("dbgrid-print-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    // Files go first, then the grid fixture, then the printers, the reverse of SetUp.
    void TearDown() override {
        std::filesystem::remove_all(dir);
        DBGridFixture::TearDown();
        printers.Done();
    }
    // The report system of the grid's print window, without its setup.
    TVzSystem& System() {
        // PreparePrint runs before the print window's report system is fetched, and again on every
        // call of this helper.
        grid->PreparePrint();
        TVzSystem& s = grid->PrintWindow()->Report().System();
        // SystemSetups is a bit set: only the ssAllowSetup bit is cleared, every other setup flag
        // keeps its value.
        s.SystemSetups &= ~(1u << ssAllowSetup);
        return s;
    }

    // Prints the grid into a PDF file of the test folder; its path.
    std::string PrintToPdf(const std::string& name) {
        // The renderer is a local of this call and is only used by PrintGrid below; tests that
        // print another way afterwards clear the file renderer themselves.
        TVzRenderPDF pdf(nullptr);
        // Each call names its own file, so several prints in one test leave separate PDFs side by
        // side.
        std::string file = (dir / (name + ".pdf")).string();
        TVzSystem& s = System();
        s.SetFileRenderer(&pdf);
        s.OutputFileName = file;
        s.PrinterFileOutput = false;
        grid->PrintGrid();
        return file;
    }

    // The printer fixture is held as a member for its printer setup: the empty TestBody lets it be
    // instantiated, and Done reaches its TearDown. UseLab installs one printer named Lab as the
    // default; UseNone installs none.
    struct Printers : ReportPrinterFixture {
        void TestBody() override {}
        void UseLab() { UsePrinters({"Lab"}, "Lab"); }
        void UseNone() { UsePrinters({}, ""); }
        void Done() { TearDown(); }
    } printers;
    TqmtMemTable* amounts = nullptr;
    std::filesystem::path dir;
};

TEST_F(DBGridReport, PdfOfAllRecordsWithTotalsPassesTheCheckers) {
    // The checkers come with scripts/deps.sh: without them the check fails.
    ASSERT_TRUE(HaveTool("qpdf") && HaveTool("pdftotext")) << "qpdf or pdftotext is not installed";
    // MoveBy(7) from the first record lands on record 8, so the bookmark checked at the end is not
    // the one the print starts from.
    amounts->MoveBy(7);
    std::string at = amounts->GetBookmark();
    std::string file = PrintToPdf("grid");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(RunTool("qpdf --check '" + file + "'"));
    std::string text = Capture("pdftotext -layout '" + file + "' -");
    // The title, both column headers, the total, the record count and the closing line must all be
    // in the text of the PDF.
    for (const char* expected : {"Class Amounts", "Name", "Amount", "$1,205.50", "120 Records", "*** End of Report ***"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Every one of the 120 names must be found, so no record is lost between pages.
    for (int i = 1; i <= 120; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Student %03d", i);
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
    // 120 records take more than one page.
    EXPECT_GT(grid->PrintWindow()->Report().PageCount(), 1);
    // The dataset is back on its record.
    EXPECT_EQ(amounts->GetBookmark(), at);
    EXPECT_FALSE(amounts->ControlsDisabled());
}

TEST_F(DBGridReport, AColumnsOwnFontPrintsWithGridFormats) {
    ASSERT_TRUE(HaveTool("pdffonts")) << "pdffonts is not installed";
    // Before any column has its own font, no Courier font is embedded or listed in the PDF.
    std::string plain = Capture("pdffonts '" + PrintToPdf("plain") + "'");
    EXPECT_EQ(plain.find("Courier"), std::string::npos) << plain;
    TFont courier;
    courier.SetName("Courier New");
    courier.SetSize(9);
    // With printing in grid formats still on at this point, the column font reaches the PDF.
    grid->GetCol(Variant("Amount"))->SetFont(&courier);
    std::string fonts = Capture("pdffonts '" + PrintToPdf("courier") + "'");
    EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
    // Without the grid formats the column prints in the grid's font.
    grid->SetPrintWithGridFormats(false);
    fonts = Capture("pdffonts '" + PrintToPdf("unformatted") + "'");
    EXPECT_EQ(fonts.find("Courier"), std::string::npos) << fonts;
}

TEST_F(DBGridReport, ARecordsOwnFontPrintsForThatRecordOnly) {
    ASSERT_TRUE(HaveTool("pdffonts") && HaveTool("pdftotext")) << "pdffonts or pdftotext is not installed";
    TFont courier;
    courier.SetName("Courier New");
    courier.SetSize(9);
    // MoveBy(4) from record 1 lands on record 5; after its bookmark is taken, First moves back so
    // the fifth record is not the current one when printing.
    amounts->MoveBy(4);
    Variant fifth(amounts->GetBookmark());
    amounts->First();
    // The row font of one record and the cell font of another's Name.
    grid->SetRowFont(fifth, &courier);
    std::string fonts = Capture("pdffonts '" + PrintToPdf("row") + "'");
    EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
    // Setting the row to its parent font drops its own font, as the null from GetRowFont shows,
    // and the next PDF has no Courier again.
    grid->SetRowParentFont(fifth, true);
    EXPECT_EQ(grid->GetRowFont(fifth), nullptr);
    fonts = Capture("pdffonts '" + PrintToPdf("reset") + "'");
    EXPECT_EQ(fonts.find("Courier"), std::string::npos) << fonts;
    grid->SetCellFont(1, fifth, &courier);
    // The same file is checked twice: for the Courier font, and for the fifth record's name still
    // printing in its text.
    std::string file = PrintToPdf("cell");
    fonts = Capture("pdffonts '" + file + "'");
    EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
    EXPECT_NE(Capture("pdftotext -layout '" + file + "' -").find("Student 005"), std::string::npos);
}

// A machine without any printer queue: the grid saved as PDF, and printed
// on the PDF-file printer (which asks for the file), has pages of that
// printer's paper in landscape, and every record.
TEST_F(DBGridReport, WithoutAPrinterQueueTheGridGoesToPdfOnFullPages) {
    ASSERT_TRUE(HaveTool("pdfinfo") && HaveTool("pdftotext")) << "pdfinfo or pdftotext is not installed";
    // Lives until the end of the test, so both prints below run with it.
    TNoPrintQueue noQueue;
    const std::string printed = (dir / "printed.pdf").string();
    // Each prompt must be a save-file request; answering OK with printed.pdf sends the printer's
    // output there, and the Pending check after the print shows the prompt was taken.
    prompts->AnswerWith([&](const PromptRequest& r) {
        EXPECT_EQ(r.Kind, PromptKind::SaveFile);
        PromptAnswer a;
        a.Result = mrOk;
        a.Value = printed;
        return a;
    });
    // First the save through the PDF renderer, then a print to the printer destination with the
    // renderer and output file cleared.
    std::string saved = PrintToPdf("saved");
    TVzSystem& s = System();
    s.SetFileRenderer(nullptr);
    s.OutputFileName.clear();
    s.DefaultDest = rdPrinter;
    grid->PrintGrid();
    EXPECT_EQ(prompts->Pending(), 0u);
    // The paper pair is compared crosswise with the page size: paper.second against page width and
    // paper.first against page height.
    const auto paper = LocalePaperPoints();
    for (const std::string& file : {saved, printed}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(std::filesystem::exists(file));
        const auto size = PdfPageSize(file);
        EXPECT_NEAR(size.first, paper.second, 1);  // landscape
        EXPECT_NEAR(size.second, paper.first, 1);
        std::string text = Capture("pdftotext -layout '" + file + "' -");
        for (int i = 1; i <= 120; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Student %03d", i);
            EXPECT_NE(text.find(name), std::string::npos) << name;
        }
        EXPECT_NE(text.find("$1,205.50"), std::string::npos);
    }
}

// Not even the PDF-file printer: the report's pages are 8.5 x 11 inches in
// landscape, though the banded print measures in 1/96 inch (they were
// 8.5 x 11 of those units: 8 x 6 points).
TEST_F(DBGridReport, WithoutAnyPrinterTheGridPdfHasLetterPages) {
    ASSERT_TRUE(HaveTool("pdfinfo") && HaveTool("pdftotext")) << "pdfinfo or pdftotext is not installed";
    // 11 x 72 = 792 points wide and 8.5 x 72 = 612 points high is letter paper in landscape.
    printers.UseNone();
    std::string file = PrintToPdf("no-printer");
    const auto size = PdfPageSize(file);
    EXPECT_NEAR(size.first, 792, 1);
    EXPECT_NEAR(size.second, 612, 1);
    std::string text = Capture("pdftotext -layout '" + file + "' -");
    // The last record's name shows that all records reached the PDF.
    EXPECT_NE(text.find("Student 120"), std::string::npos) << text;
}

TEST_F(DBGridReport, PrinterAndPreviewGoThroughTheReportSystem) {
    // The printer destination goes to the recording printer: one job, with as many pages as the
    // report counted.
    System().DefaultDest = rdPrinter;
    grid->PrintGrid();
    ASSERT_EQ(RecordedPrintJobs().size(), 1u);
    EXPECT_EQ(RecordedPrintJobs()[0].Pages.size(), std::size_t(grid->PrintWindow()->Report().PageCount()));
    EXPECT_EQ(grid->PrintWindow()->PrintedRecords(), 120);

    int previewPages = 0;
    TVzSystem& s = System();
    // The check is posted to the UI queue rather than run inside the handler; from the queue it
    // finds the preview as the active form, reads its page count and closes it through its Exit
    // action.
    s.OnPreviewShow = [&](TObject*) {
        UiQueue::Post([&] {
            auto* f = dynamic_cast<TVizePreviewForm*>(Screen->ActiveForm());
            // Without a preview form the failure is recorded and the window is left alone.
            if (!f) {
                ADD_FAILURE() << "no preview window";
                return;
            }
            previewPages = f->RenderPreview()->GetPageCount();
            f->Action("Exit").Run();
        });
    };
    grid->PreviewGrid();
    // The preview shows exactly the pages the report counted.
    EXPECT_EQ(previewPages, grid->PrintWindow()->Report().PageCount());
}

TEST_F(DBGridReport, CheckBoxColumnsPrintCheckedForOneOnly) {
    auto* marks = new TqmtMemTable(form);
    marks->FieldDefs().Add("Passed", ftBoolean);
    marks->FieldDefs().Add("Mark", ftString, 5);
    marks->Open();
    // The grid is detached from its source before the source gets the new dataset, then bound
    // again.
    grid->SetDataSource(nullptr);
    source->SetDataSet(marks);
    Bind();
    // Mark is a string field shown as a check box; Passed is a boolean field.
    grid->GetCol(Variant("Mark"))->SetControlType(ctCheck);
    System().DefaultDest = rdPrinter;
    TfmPrintDbGrid* window = grid->PrintWindow();
    // Text that is no number prints unchecked and does not stop the print.
    struct Case {
        Variant passed, mark;
        bool passedChecked, markChecked;
    } cases[] = {{Variant(true), Variant(std::string("1")), true, true},
                 {Variant(false), Variant(std::string("Y")), false, false},
                 {Variant::NullValue(), Variant(std::string("2")), false, false}};
    for (const Case& c : cases) {
        // Each case appends one more record and prints the whole table again, so the pictures
        // checked belong to the record just appended.
        marks->AppendRecord({c.passed, c.mark});
        // The detail band keeps the pictures of the last record printed.
        ASSERT_NO_THROW(grid->PrintGrid()) << c.mark.AsString();
        // Col1 and Col2 are the detail controls of Passed and Mark, in field order.
        TgrReportControl* passed = window->bnDetail.Find("Col1");
        TgrReportControl* mark = window->bnDetail.Find("Col2");
        ASSERT_TRUE(passed && mark);
        // Picture 1 of the image list is the checked box, picture 0 the unchecked one.
        EXPECT_EQ(passed->Picture, window->ilImages[c.passedChecked ? 1 : 0]) << c.mark.AsString();
        EXPECT_EQ(mark->Picture, window->ilImages[c.markChecked ? 1 : 0]) << c.mark.AsString();
    }
}

TEST_F(DBGridReport, CancelledRowsLeaveNoLineAndAnErrorRestoresThePosition) {
    // Every row whose Amount is "0" is cancelled, leaving records 1 to 3 (1,200, $3.50 and 2),
    // hence 3 printed records.
    grid->OnPrintRow = [](TObject* sender, const Variant&, bool& cancel) {
        auto* g = static_cast<TgrCustomDBGrid*>(sender);
        cancel = g->DataSet()->FieldByName("Amount")->AsString() == "0";
    };
    System().DefaultDest = rdPrinter;
    grid->PrintGrid();
    EXPECT_EQ(grid->PrintWindow()->PrintedRecords(), 3);
    TgrReportControl* count = grid->PrintWindow()->Report().Summary.Find("laRecordCount");
    ASSERT_NE(count, nullptr);
    // The caption keeps its trailing space.
    EXPECT_EQ(count->Caption, "3 Records ");

    amounts->Last();
    std::string at = amounts->GetBookmark();
    grid->OnPrintRow = nullptr;
    // Every cell print throws; the caught message is the report's error text followed by the
    // thrown one.
    grid->OnPrintCell = [](TObject*, Integer, const Variant&, bool&) { throw Exception("printer on fire"); };
    try {
        grid->PrintGrid();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Error previewing report printer on fire");
    }
    // Even after the exception the cursor is back on the last record and controls are enabled
    // again.
    EXPECT_EQ(amounts->GetBookmark(), at);
    EXPECT_FALSE(amounts->ControlsDisabled());
}

}  // namespace

namespace {

// An image list of solid squares named by their colour.
class TSolidImages : public TgrImageListComponent {
public:
    // Two 10 x 10 squares, one red and one blue, keyed by the names the records use.
    explicit TSolidImages(TComponent* owner) : TgrImageListComponent(owner) {
        Add("red", clRed);
        Add("blue", clBlue);
    }
    // Linking only sets or clears the link's pointer back to this list; no list of links is kept.
    void AddLink(TgrImageLink* link) override { link->ImageListComponent = this; }
    void RemoveLink(TgrImageLink* link) override { link->ImageListComponent = nullptr; }
    // An unknown name gives null, as for the record whose Pic is "missing"; no colour is
    // transparent.
    TBitmap* FindImage(const std::string& name, TColor& transparentColor) override {
        transparentColor = clNone;
        auto it = images_.find(name);
        return it == images_.end() ? nullptr : it->second.get();
    }

private:
    void Add(const std::string& name, TColor color) {
        auto bmp = std::make_unique<TBitmap>();
        bmp->SetSize(10, 10);
        bmp->Canvas()->Brush()->SetColor(color);
        bmp->Canvas()->FillRect(TRect(0, 0, 10, 10));
        images_[name] = std::move(bmp);
    }
    std::map<std::string, std::unique_ptr<TBitmap>> images_;
};

// Pixels of a page picture near a colour, counted per colour.
struct ColourCount {
    int Red = 0, Blue = 0;
};

// The thresholds count only strongly red or strongly blue pixels (over 200 on one channel, under
// 60 on both others), leaving out blended edge pixels; a file that cannot be read gives an empty
// image and counts of zero.
ColourCount CountColours(const std::string& png) {
    QImage page(QString::fromStdString(png));
    ColourCount n;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++n.Red;
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++n.Blue;
        }
    return n;
}

TEST_F(DBGridReport, PictureColumnsPrintTheirImageListPictures) {
    ASSERT_TRUE(HaveTool("pdftoppm")) << "pdftoppm is not installed";
    auto* pictures = new TqmtMemTable(form);
    pictures->FieldDefs().Add("Name", ftString, 20);
    pictures->FieldDefs().Add("Pic", ftString, 10);
    pictures->Open();
    pictures->AppendRecord({Variant(std::string("First")), Variant(std::string("red"))});
    pictures->AppendRecord({Variant(std::string("Second")), Variant(std::string("blue"))});
    pictures->AppendRecord({Variant(std::string("Third")), Variant(std::string("missing"))});
    pictures->First();
    grid->SetDataSource(nullptr);
    source->SetDataSet(pictures);
    Bind();
    grid->GetCol(Variant("Pic"))->SetControlType(ctPicture);
    TSolidImages images(form);
    grid->SetImageList(&images);

    // Prints, renders only page 1 at 72 dpi into name.png (-singlefile leaves the page number out
    // of the file name) and counts its colours.
    auto printTo = [&](const std::string& name) {
        std::string file = PrintToPdf(name);
        std::string png = (dir / name).string();
        EXPECT_TRUE(RunTool("pdftoppm -r 72 -png -f 1 -l 1 -singlefile '" + file + "' '" + png + "'"));
        return CountColours(png + ".png");
    };
    ColourCount shown = printTo("pictures");
    // Each 10-pixel square prints whole (a few edge pixels may blend).
    EXPECT_GE(shown.Red, 64);
    EXPECT_GE(shown.Blue, 64);
    // A cell whose printing is cancelled prints no picture.
    grid->OnPrintCell = [](TObject*, Integer dataCol, const Variant&, bool& cancel) { cancel = dataCol == 2; };
    ColourCount cancelled = printTo("cancelled");
    EXPECT_EQ(cancelled.Red, 0);
    EXPECT_EQ(cancelled.Blue, 0);
    // The image list is a local of this test, so the grid lets go of it before it is destroyed.
    grid->SetImageList(nullptr);
}

TEST_F(DBGridReport, GraphicFieldColumnsPrintTheRecordsPictures) {
    ASSERT_TRUE(HaveTool("pdftoppm")) << "pdftoppm is needed (scripts/deps.sh)";
    auto* photos = new TqmtMemTable(form);
    photos->FieldDefs().Add("Name", ftString, 20);
    photos->FieldDefs().Add("Photo", ftGraphic);
    photos->Open();
    // Each record's Photo holds the saved bytes of a solid square, stored through a string.
    for (TColor color : {clRed, clBlue}) {
        TBitmap square;
        square.SetSize(10, 10);
        square.Canvas()->Brush()->SetColor(color);
        square.Canvas()->FillRect(TRect(0, 0, 10, 10));
        std::vector<std::uint8_t> bytes = square.SaveToBytes();
        photos->Append();
        photos->FieldByName("Name")->SetAsString(color == clRed ? "Red" : "Blue");
        photos->FieldByName("Photo")->SetAsString(std::string(bytes.begin(), bytes.end()));
        photos->Post();
    }
    photos->First();
    grid->SetDataSource(nullptr);
    source->SetDataSet(photos);
    Bind();
    std::string file = PrintToPdf("photos");
    std::string png = (dir / "photos").string();
    // ASSERT here, since the colour counts below need the PNG.
    ASSERT_TRUE(RunTool("pdftoppm -r 72 -png -f 1 -l 1 -singlefile '" + file + "' '" + png + "'"));
    ColourCount shown = CountColours(png + ".png");
    EXPECT_GE(shown.Red, 64);
    EXPECT_GE(shown.Blue, 64);
    // The dataset stays on the record it was on.
    EXPECT_EQ(photos->FieldByName("Name")->AsString(), "Red");
}

}  // namespace
