/*
 * Tests the grid's CSV and XML export: the output must match golden files byte for byte, and the
 * tests cover column order, values rewritten by OnCellLoaded, the dataset position after success
 * or an exception, painting while the export moves the dataset, choosing the format by extension
 * in the save dialog, and a write on a full disk. SetUp builds an in-memory table of two records
 * with string, integer, date, date-time and large-integer fields, binds it, and makes a temporary
 * directory that TearDown deletes.
 */
#include "dbgrid/tests/DBGridTestSupport.h"

#include <filesystem>
#include <fstream>

#include "platform/core/DateTime.h"
#include "platform/core/tests/FullDiskSupport.h"
#include "platform/data/DataSet.h"

namespace {

class DBGridExport : public DBGridFixture {
protected:
    void SetUp() override {
        DBGridFixture::SetUp();
        students = new TqmtMemTable(form);
        students->FieldDefs().Add("Name", ftString, 30);
        students->FieldDefs().Add("Score", ftInteger);
        students->FieldDefs().Add("Born", ftDate);
        students->FieldDefs().Add("Seen", ftDateTime);
        students->FieldDefs().Add("IDNo", ftLargeint);
        students->Open();
        students->Append();
        students->FieldByName("Name")->SetAsString("Ann");
        students->FieldByName("Score")->SetAsInteger(12);
        students->FieldByName("Born")->SetAsDateTime(EncodeDate(2024, 3, 5));
        students->FieldByName("Seen")->SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 678));
        students->FieldByName("IDNo")->SetAsVariant(Variant(Int64(123456789012)));
        students->Post();
        // A null date and the characters each format quotes its own way.
        students->Append();
        // Quotes and the characters < > & test the escaping of both CSV and XML; leaving Born and
        // Seen unset gives null dates.
        students->FieldByName("Name")->SetAsString("Bo \"B\" <x>&");
        students->FieldByName("Score")->SetAsInteger(7);
        students->FieldByName("IDNo")->SetAsVariant(Variant(Int64(5)));
        students->Post();
        students->First();
        source->SetDataSet(students);
        Bind();
        // The process id in the name keeps parallel test processes from sharing a directory.
        dir = std::filesystem::temp_directory_path() / ("dbgrid-export-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        DBGridFixture::TearDown();
    }
    // Expected bytes come from the OMR_TEST_DATA directory, while Out builds paths inside the
    // temporary directory.
    std::string Golden(const std::string& name) { return ReadFileBytes(std::string(OMR_TEST_DATA) + "/" + name); }
    std::string Out(const std::string& name) { return (dir / name).string(); }

    TqmtMemTable* students = nullptr;
    std::filesystem::path dir;
};

// Starting on the second record shows that both exports return the dataset to where it was.
TEST_F(DBGridExport, CsvAndXmlMatchTheHandWrittenFiles) {
    students->Next();
    std::string at = students->GetBookmark();
    grid->ExportCsv(Out("s.csv"));
    EXPECT_EQ(ReadFileBytes(Out("s.csv")), Golden("students.csv"));
    grid->ExportXml(Out("s.xml"));
    EXPECT_EQ(ReadFileBytes(Out("s.xml")), Golden("students.xml"));
    // The dataset is back on its record.
    EXPECT_EQ(students->GetBookmark(), at);
}

TEST_F(DBGridExport, XmlPacketParsesWithAStandardParser) {
    // The checker comes with scripts/deps.sh: without it the check fails.
    ASSERT_TRUE(HaveTool("xmllint")) << "xmllint is not installed";
    grid->ExportXml(Out("s.xml"));
    EXPECT_TRUE(RunTool("xmllint --noout " + Out("s.xml")));
}

// Moving Score to display column 1 reorders the CSV heading, which ends with a trailing comma,
// while the XML metadata keeps data order, Name before Score.
TEST_F(DBGridExport, CsvFollowsDisplayOrderAndXmlDataOrder) {
    grid->GetCol(Variant("Score"))->SetDisplayCol(1);
    ASSERT_EQ(grid->DataColOfDisplay(1), 2);
    EXPECT_EQ(grid->GetCsvHeading(), "\"Score\",\"Name\",\"Born\",\"Seen\",\"IDNo\",");
    std::string meta = grid->GetXmlMetadata();
    EXPECT_LT(meta.find("attrname=\"Name\""), meta.find("attrname=\"Score\""));
    // A heading without a field name gives its XML name, blanks made "_".
    grid->GetCol(Variant(1))->SetFieldName("");
    grid->GetCol(Variant(1))->SetHeading("First Name");
    EXPECT_NE(grid->GetXmlMetadata().find("attrname=\"First_Name\""), std::string::npos);
}

TEST_F(DBGridExport, CellLoadedValuesAreExportedAndAnErrorRestoresThePosition) {
    grid->OnCellLoaded = [](TObject*, Integer col, const Variant&, Variant& value) {
        // Column 2 is Score, so the first row's CSV reads "pts 12".
        if (col == 2) value = Variant("pts " + value.AsString());
    };
    EXPECT_EQ(grid->GetCsvRow(Variant(students->GetBookmark())).substr(0, 20), "\"Ann\",\"pts 12\",\"2024");
    students->Last();
    std::string at = students->GetBookmark();
    grid->OnCellLoaded = [](TObject*, Integer col, const Variant&, Variant& value) {
        // Throws on Bo's score, 7. The export must pass the exception on, put the dataset back on
        // the last record and re-enable its controls.
        if (value.AsString() == "7") throw Exception("bad cell");
    };
    EXPECT_THROW(grid->ExportCsv(Out("bad.csv")), Exception);
    EXPECT_EQ(students->GetBookmark(), at);
    EXPECT_FALSE(students->ControlsDisabled());
}

TEST_F(DBGridExport, TheGridDoesNotPaintWhileTheDatasetMoves) {
    // A handler that asks for a repaint while the export reads a record:
    // the grid would show its rows from a dataset on another record.
    int paintsWhileMoved = 0;
    bool asking = false;
    grid->OnPaint = [&](TObject*) {
        if (students->ControlsDisabled()) ++paintsWhileMoved;
    };
    grid->OnCellLoaded = [&](TObject*, Integer, const Variant&, Variant&) {
        // The asking flag stops re-entry in case Update loads cells again; the handler only asks
        // for a repaint while controls are disabled, that is, while the export has the dataset
        // moved.
        if (asking || !students->ControlsDisabled()) return;
        asking = true;
        grid->Invalidate();
        grid->Update();
        asking = false;
    };
    grid->ExportCsv(Out("s.csv"));
    grid->ExportXml(Out("s.xml"));
    EXPECT_EQ(paintsWhileMoved, 0);
    EXPECT_EQ(ReadFileBytes(Out("s.csv")), Golden("students.csv"));
}

// ".csv" and ".XML" pick the format in any letter case, a name with no extension gets ".csv"
// added, and ".txt" writes nothing. A cancelled dialog writes nothing either, and Pending 0 shows
// that every queued answer was used.
TEST_F(DBGridExport, TheDialogChoosesTheFormatByExtension) {
    struct Case {
        std::string typed;
        std::string written;
        std::string golden;
    } cases[] = {{"a.csv", "a.csv", "students.csv"},
                 {"report.XML", "report.XML", "students.xml"},
                 {"plain", "plain.csv", "students.csv"},
                 {"report.txt", "", ""}};
    for (const Case& c : cases) {
        prompts->AnswerFile(Out(c.typed));
        grid->ExportGrid();
        if (c.written.empty()) {
            EXPECT_EQ(std::filesystem::exists(Out(c.typed)), false) << c.typed;
            continue;
        }
        EXPECT_EQ(ReadFileBytes(Out(c.written)), Golden(c.golden)) << c.typed;
    }
    prompts->AnswerCancel();
    grid->ExportGrid();
    EXPECT_EQ(prompts->Pending(), 0u);
}

// The grid's export over an older file on a full disk, in either format:
// the older file stays byte for byte, nothing is left beside it, and the
// message names the file and the cause. The save dialog is asked to
// confirm a replaced file, as nothing else asks.
TEST_F(DBGridExport, AnExportOverAnOlderFileOnAFullDiskLeavesItAsItWas) {
    TSmallDisk disk(64);
    // Skipped, with the reason, where no small test disk can be set up.
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    const std::string older = "Name,Score\r\nold,1\r\n";
    // Both older files are written before Fill, so the new exports find no room.
    for (const char* name : {"s.csv", "s.xml"}) std::ofstream(disk.Dir() + name, std::ios::binary) << older;
    ASSERT_TRUE(disk.Fill());
    for (const char* name : {"s.csv", "s.xml"}) {
        SCOPED_TRACE(name);
        prompts->AnswerFile(disk.Dir() + name);
        try {
            grid->ExportGrid();
            ADD_FAILURE() << "exported on a full disk";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message,
                      "Cannot write file \"" + disk.Dir() + name + "\". The disk is full. The file was left as it was.");
        }
        // The last dialog request asked for confirmation before replacing the file.
        EXPECT_TRUE(prompts->Transcript().back().Request.ConfirmOverwrite);
        EXPECT_EQ(ReadFileBytes(disk.Dir() + name), older);
    }
    int files = 0;
    // Exactly three entries remain, and no name contains ".~", so no partial export file is left
    // beside the older ones.
    for (const auto& e : std::filesystem::directory_iterator(disk.Dir())) {
        ++files;
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    }
    EXPECT_EQ(files, 3);
}

}  // namespace
