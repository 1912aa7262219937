// The spreadsheet application driven through the automation layer: one
// running application for several workbooks, protected sheets, cells by
// row and column, saving in the workbook's own format, and its errors.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Program.h"
#include "platform/office/CalcAutomation.h"

namespace {

class CalcAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!TCalcApplication::Available(&why)) GTEST_SKIP() << "LibreOffice Calc is missing: " << why;
        dir = std::filesystem::temp_directory_path() / ("calc-reports-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(CalcAutomationTest, ProtectedSheetRoundTripsThroughAWorkbookFile) {
    TCalcApplication app;
    {
        TCalcWorkbook book = app.NewWorkbook(10);
        EXPECT_EQ(book.Sheets().Count(), 10);
        TCalcSheet tenth = book.Sheets().Item(10);
        tenth.Cells(2, 3).SetValue("kept");
        tenth.Protect("secret");
        book.SaveCopyAs(Path("template.xls"), "MS Excel 97");
        book.Close();
    }
    TCalcWorkbook book = app.OpenWorkbook(Path("template.xls"));
    TCalcSheet tenth = app.ActiveWorkbook().Sheets().Item(10);
    EXPECT_TRUE(tenth.ProtectionMode());
    EXPECT_THROW(tenth.Unprotect("wrong"), EOleError);
    EXPECT_TRUE(tenth.ProtectionMode());
    tenth.Unprotect("secret");
    EXPECT_FALSE(tenth.ProtectionMode());
    EXPECT_EQ(tenth.Cells(2, 3).Value(), "kept");
    tenth.Cells(4, 6).SetValue("007-Ann\ttab");
    tenth.Protect("secret");
    app.Save();
    book.Close();

    TCalcWorkbook again = app.OpenWorkbook(Path("template.xls"), true);
    EXPECT_TRUE(again.Sheets().Item(10).ProtectionMode());
    EXPECT_EQ(again.Sheets().Item(10).Cells(4, 6).Value(), "007-Ann\ttab");
    app.Quit();
    EXPECT_FALSE(app.Running());
    EXPECT_THROW(app.Save(), EOleError);
}

// Many cells in one call: each named cell gets its text (tabs and line
// breaks kept), the cells not named keep their values and formulas.
TEST_F(CalcAutomationTest, ManyCellsGoInOneCallAndTheOthersStayAsTheyWere) {
    TCalcApplication app;
    TCalcWorkbook book = app.NewWorkbook(2);
    TCalcSheet second = book.Sheets().Item(2);
    second.Cells(3, 2).SetFormula("=6*7");
    second.Cells(4, 2).SetValue("kept");
    second.SetCells({{1, 1, "A"}, {2, 2, "tab\there"}, {5, 2, "line\nbreak"}, {1, 30, "far"}});
    EXPECT_EQ(second.Cells(1, 1).Value(), "A");
    EXPECT_EQ(second.Cells(2, 2).Value(), "tab\there");
    EXPECT_EQ(second.Cells(5, 2).Value(), "line\nbreak");
    EXPECT_EQ(second.Cells(1, 30).Value(), "far");
    EXPECT_EQ(second.Cells(3, 2).Value(), "42");
    EXPECT_EQ(second.Cells(4, 2).Value(), "kept");
    EXPECT_EQ(book.Sheets().Item(1).Cells(1, 1).Value(), "");
    second.SetCells({});
    EXPECT_THROW(second.SetCells({{0, 1, "x"}}), EOleError);
    EXPECT_THROW(book.Sheets().Item(5).SetCells({{1, 1, "x"}}), EOleError);
}

TEST_F(CalcAutomationTest, RefusesWhatItCannotDo) {
    TCalcApplication app;
    EXPECT_THROW(app.OpenWorkbook(Path("missing.xls")), EOleError);
    EXPECT_THROW(app.ActiveWorkbook(), EOleError);
    TCalcWorkbook book = app.NewWorkbook(2);
    EXPECT_THROW(book.Sheets().Item(10).ProtectionMode(), EOleError);
    EXPECT_THROW(book.Sheets().Item(1).Cells(0, 1), EOleError);
}

// Whether any process of a group still runs.
bool GroupRuns(int group) { return group > 0 && (::kill(-group, 0) == 0 || errno != ESRCH); }

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The office profile is kept in the user's cache folder between runs and
// records the suite as already run, so that later starts skip the suite's
// first-start work (its graphics self-test writes a log into the profile
// when it runs). A second application at the same time takes a private
// profile; every process ends once the applications are quit, and a kept
// profile the office cannot use is left for a private one.
TEST_F(CalcAutomationTest, OfficeProfileIsKeptBetweenRunsAndNeverShared) {
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    const std::string savedCache = oldCache ? oldCache : "";
    ::setenv("XDG_CACHE_HOME", Path("cache").c_str(), 1);
    const std::filesystem::path kept = UserCacheFolder() + "office-profile";
    int groups[3] = {-1, -1, -1};
    for (int run = 0; run < 2; ++run) {
        TCalcApplication first;
        groups[run] = first.ProcessGroup();
        EXPECT_TRUE(GroupRuns(groups[run]));
        first.NewWorkbook(1).Sheets().Item(1).Cells(1, 1).SetValue("first");
        if (run == 1) {
            TCalcApplication second;
            groups[2] = second.ProcessGroup();
            TCalcSheet sheet = second.NewWorkbook(1).Sheets().Item(1);
            sheet.Cells(1, 1).SetValue("second");
            EXPECT_EQ(sheet.Cells(1, 1).Value(), "second");
        }
        first.Quit();
        TCalcApplication::WaitUntilAllEnded();
        EXPECT_TRUE(std::filesystem::exists(kept / "user/registrymodifications.xcu")) << kept;
        EXPECT_NE(ReadText(kept / "user/registrymodifications.xcu").find("ooSetupLastVersion"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(kept / "user/GraphicsRenderTests.log")) << "run " << run;
    }
    for (int group : groups) EXPECT_FALSE(GroupRuns(group)) << group;

    std::filesystem::remove_all(kept);
    std::ofstream(kept) << "not a profile";
    {
        TCalcApplication app;
        TCalcSheet sheet = app.NewWorkbook(1).Sheets().Item(1);
        sheet.Cells(2, 2).SetValue("private");
        EXPECT_EQ(sheet.Cells(2, 2).Value(), "private");
    }
    TCalcApplication::WaitUntilAllEnded();
    if (oldCache)
        ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}

TEST(CalcAutomationMissing, SaysSoWithoutStarting) {
    const char* saved = std::getenv("OMR_OFFICE");
    const std::string previous = saved ? saved : "";
    ::setenv("OMR_OFFICE", "/nonexistent/soffice", 1);
    std::string why;
    EXPECT_FALSE(TCalcApplication::Available(&why));
    EXPECT_NE(why.find("LibreOffice"), std::string::npos);
    EXPECT_THROW(TCalcApplication app, EOleError);
    if (saved)
        ::setenv("OMR_OFFICE", previous.c_str(), 1);
    else
        ::unsetenv("OMR_OFFICE");
}

}  // namespace
