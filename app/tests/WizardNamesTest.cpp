// The students' names file as a teacher meets it in the wizard: checked
// against the form typed for today's class (not the one the settings
// remember), names of any script up to 40 characters whole on screen, in the
// names grid and in an export, and every line that is not read named with
// its reason.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/AppSettings.h"
#include "app/tests/WizardFixture.h"
#include "app/tests/WizardTestSupport.h"
#include "grid/tests/KeysAsTyped.h"
#include "platform/core/Strings.h"
#include "platform/data/DB.h"

namespace {

// 23 Greek letters (45 bytes of UTF-8), 40 Cyrillic letters (78 bytes), and
// 41 letters, one more than a name may have.
const std::string kGreek = "Αλέξανδρος Παπαδόπουλος";
const std::string kCyrillic40 = "Александра Константиновна Преображенская";
const std::string kCyrillic41 = "Екатерина Александровна Преображенская-Ли";

std::string ReadExportFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WizardNamesTest : public WizardFixture {
protected:
    void Click(TControl* control) { QTest::mouseClick(control->Widget(), Qt::LeftButton); }
    // The settings a teacher's last session left: a form and maybe a names
    // file.
    void RememberSettings(const std::string& form, const std::string& namesFile) {
        std::string ini = "[Main]\r\nLastForm=" + form + "\r\n";
        if (!namesFile.empty()) ini += "NameFile=" + namesFile + "\r\nUseNames=1\r\n";
        WriteAll(home.Dir() + "VeltmachSettings.ini", ini);
    }
    // Types into an edit of the shown, active wizard as the teacher does:
    // one click into it, Ctrl+A over what it holds, then the text.
    void TypeInto(TEdit* edit, const char* text) {
        ASSERT_TRUE(ActivateWindow(wizard));
        Click(edit);
        ASSERT_EQ(QApplication::focusWidget(), edit->Widget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // Today's test typed on the Configuration page, and Next.
    void ConfigureToday(const char* form) {
        TypeInto(wizard->edtTestName, "Algebra");
        TypeInto(wizard->edtFormNo, form);
        ASSERT_EQ(wizard->edtFormNo->Text(), form);
        Click(wizard->btnNext[0]);
        ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 1);
    }
    // From the Point Values page to the Scan Tests page, the key scanned.
    void ScanKey() {
        Click(wizard->btnNext[1]);
        ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 2);
        wizard->Work()->ReceiveBytes(Frame("", "ABCDE"));
        Click(wizard->btnNext[2]);
        ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 3);
    }
    // A class of names (the file's lines) for form 0503, remembered by the
    // settings; today's test on that form, its key scanned, and the active
    // wizard on its Output page.
    void OpenOutputPageWithNames(const char* lines) {
        const std::string file = home.Dir() + "class.txt";
        WriteAll(file, lines);
        RememberSettings("0503", file);
        Open();
        ConfigureToday("0503");
        ScanKey();
        Click(wizard->btnNext[3]);
        ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 4);
        ASSERT_TRUE(ActivateWindow(wizard));
    }
    // The name the Scan Tests page shows once this student's sheet is in.
    std::string NameShownAfterSheet(const std::string& id) {
        wizard->Work()->ReceiveBytes(Frame(id, "ABCDE"));
        QApplication::processEvents();
        return wizard->lblStudent->Caption();
    }
    // The Output page's summary export (ID, name, score), read back.
    std::string SummaryExport(const std::string& fileName) {
        Click(wizard->btnNext[3]);
        EXPECT_EQ(wizard->PageControl1->ActivePageIndex(), 4);
        const std::string file = home.Dir() + fileName;
        wizard->cbExport->SetItemIndex(efSummary);
        script.AnswerFile(file);
        Click(wizard->btnExport);
        return ReadExportFile(file);
    }
    // The name the Output page's names grid shows on the row of this ID.
    std::string NameInGrid(const std::string& id) {
        TDataSet* names = wizard->Work()->qmtNames;
        if (!names->Locate("ID", Variant(id), 0)) return "<no row " + id + ">";
        QApplication::processEvents();
        return ShownCellText(wizard->dbgNames, "Name", names->GetBookmark());
    }
};

}  // namespace

// The settings remember a names file and another form (four ID digits);
// today's form has three. Whether the file comes from the settings or is
// chosen on the Configuration page before the form is typed, nothing is
// said about the remembered form, and every student is found: the names
// (Greek and Cyrillic, up to 40 letters) show whole on the Scan Tests page,
// in the names grid and in the export. Only the 41-letter name is named,
// once, when the file is read.
TEST_F(WizardNamesTest, NamesAreReadForTheFormInUseAndShowWhole) {
    const std::string file = home.Dir() + "class 7B.txt";
    WriteAll(file, "007\t" + kGreek + "\r\n008\t" + kCyrillic40 + "\r\n009\t" + kCyrillic41 + "\r\n");
    const std::string tooLong =
        "1 line of " + file + " was not read: line 3: the name has 41 characters, more than the 40 a name may have";
    for (const bool fromSettings : {true, false}) {
        SCOPED_TRACE(fromSettings ? "the file remembered in the settings" : "the file chosen before the form");
        RememberSettings("3004", fromSettings ? file : "");
        if (fromSettings) script.Answer(mrOk, tooLong);
        Open();
        if (!fromSettings) {
            Click(wizard->cbNamesC);
            script.AnswerFile(file).Answer(mrOk, tooLong);
            Click(wizard->btnNamesC);
        }
        ASSERT_EQ(script.Pending(), 0u) << script.TranscriptText();
        const std::size_t said = script.Transcript().size();

        ConfigureToday("0503");
        EXPECT_EQ(script.Transcript().size(), said) << script.TranscriptText();
        ScanKey();
        EXPECT_EQ(NameShownAfterSheet("007"), kGreek);
        EXPECT_EQ(NameShownAfterSheet("008"), kCyrillic40);
        EXPECT_EQ(NameShownAfterSheet("009"), "");
        const std::string exported = SummaryExport(fromSettings ? "remembered.txt" : "chosen.txt");
        EXPECT_NE(exported.find("007\t" + kGreek + "\t"), std::string::npos) << exported;
        EXPECT_NE(exported.find("008\t" + kCyrillic40 + "\t"), std::string::npos) << exported;
        EXPECT_EQ(NameInGrid("007"), kGreek);
        EXPECT_EQ(NameInGrid("008"), kCyrillic40);
        CloseWizard();
    }
}

// A student whose ID does not fit the form in use is named at Configuration
// Next; Back and Next with the same form say nothing again; another form
// brings that student back and names the ones that no longer fit; a file
// chosen on the Output page is checked against the form at once.
TEST_F(WizardNamesTest, TheNamesFollowTheFormInUse) {
    const std::string file = home.Dir() + "class.txt";
    WriteAll(file, "007\tAda Byron\r\n0042\tZoe Quinn\r\n");
    RememberSettings("0503", file);
    Open();
    TDataSet* names = wizard->Work()->qmtNames;
    EXPECT_EQ(names->RecordCount(), 2);  // no form in use yet: both shown

    script.Answer(mrOk, "1 line of " + file +
                            " was not read: line 2: the ID \"0042\" has 4 digits, not the 3 ID digits of the form");
    ConfigureToday("0503");
    ASSERT_EQ(script.Pending(), 0u);
    EXPECT_EQ(names->RecordCount(), 1);
    const std::size_t said = script.Transcript().size();
    Click(wizard->btnBack[1]);
    ConfigureToday("0503");
    EXPECT_EQ(script.Transcript().size(), said) << script.TranscriptText();

    Click(wizard->btnBack[1]);
    script.Answer(mrOk, "1 line of " + file +
                            " was not read: line 1: the ID \"007\" has 3 digits, not the 4 ID digits of the form");
    ConfigureToday("0504");
    ASSERT_EQ(script.Pending(), 0u);
    EXPECT_EQ(names->RecordCount(), 1);
    ScanKey();
    EXPECT_EQ(NameShownAfterSheet("0042"), "Zoe Quinn");

    // A file chosen once the form is in use is checked against it at once.
    Click(wizard->btnNext[3]);
    ASSERT_EQ(wizard->PageControl1->ActivePageIndex(), 4);
    const std::string other = home.Dir() + "class 7C.txt";
    WriteAll(other, "0050\tAnn Lee\r\n051\tBen Ode\r\n");
    script.AnswerFile(other).Answer(
        mrOk, "1 line of " + other + " was not read: line 2: the ID \"051\" has 3 digits, not the 4 ID digits of the form");
    Click(wizard->btnNames);
    ASSERT_EQ(script.Pending(), 0u);
    EXPECT_EQ(names->RecordCount(), 1);
    EXPECT_EQ(NameInGrid("0050"), "Ann Lee");
}

// A name typed into the names grid keeps the 40 characters a name may
// have: its field holds four bytes for each, and the cell takes no more.
TEST_F(WizardNamesTest, ANameTypedIntoTheGridTakesFortyCharacters) {
    ASSERT_NO_FATAL_FAILURE(OpenOutputPageWithNames("007\tAda\r\n"));
    TDataSet* names = wizard->Work()->qmtNames;
    ASSERT_TRUE(names->Locate("ID", Variant(std::string("007")), 0));
    ASSERT_TRUE(ClickCell(wizard->dbgNames, "Name", names->GetBookmark()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), " Byron, Countess of Lovelace and mathematician");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(names->Locate("ID", Variant(std::string("007")), 0));
    EXPECT_EQ(names->FieldByName("Name")->AsString(), "Ada Byron, Countess of Lovelace and math");
}

// One click on a name of the Output page's names grid opens the cell's
// editor; from there Tab and Shift+Tab leave the grid for the next and
// previous control, each key sent as a keyboard sends it (Shift down
// first, each release where the focus went), and a name typed over and
// left by Tab stays with its student.
TEST_F(WizardNamesTest, TabLeavesTheOutputPagesNamesGridFromTheEditorAClickOpened) {
    ASSERT_NO_FATAL_FAILURE(OpenOutputPageWithNames("007\tAda\r\n008\tBob\r\n009\tCy\r\n"));
    TDataSet* names = wizard->Work()->qmtNames;
    ASSERT_EQ(names->RecordCount(), 3);
    // The rows clicked, found before any click: the click, not the table,
    // makes a row current.
    auto bookmarkOf = [names](const char* id) {
        EXPECT_TRUE(names->Locate("ID", Variant(std::string(id)), 0));
        return names->GetBookmark();
    };
    const TBookmark bob = bookmarkOf("008"), cy = bookmarkOf("009");
    names->First();
    ASSERT_TRUE(ClickCell(wizard->dbgNames, "Name", bob));
    SendKeyAsTyped(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), wizard->edtImage->Widget());
    ASSERT_TRUE(ClickCell(wizard->dbgNames, "Name", bob));
    SendKeyAsTyped(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), wizard->btnNames->Widget());

    ASSERT_TRUE(ClickCell(wizard->dbgNames, "Name", cy));
    QTest::keyClicks(QApplication::focusWidget(), "Cyrus");
    SendKeyAsTyped(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), wizard->edtImage->Widget());
    names->GotoBookmark(cy);
    EXPECT_EQ(names->FieldByName("Name")->AsString(), "Cyrus");
}

// Names typed into the Configuration page's names grid, letter by letter
// as the keyboard sends them (one key event each, carrying the letter),
// after one click on a name: Cyrillic and Greek arrive whole, the cell
// takes the 40 letters a name may have and refuses the 41st, and the typed
// names are the students' in the table, on the Scan Tests page and in the
// export.
TEST_F(WizardNamesTest, NamesTypedInAnyScriptAreTheStudentsNames) {
    const std::string file = home.Dir() + "class.txt";
    WriteAll(file, "007\tAda\r\n008\tBob\r\n");
    RememberSettings("0503", file);
    Open();
    TDataSet* names = wizard->Work()->qmtNames;
    ASSERT_EQ(names->RecordCount(), 2);
    ASSERT_TRUE(ActivateWindow(wizard));
    const std::string first40 = Utf8Copy(kCyrillic41, 1, 40);
    for (const auto& [id, typed] : {std::pair{"007", kCyrillic41}, std::pair{"008", kGreek}}) {
        ASSERT_TRUE(names->Locate("ID", Variant(std::string(id)), 0));
        ASSERT_TRUE(ClickCell(wizard->dbgNamesC, "Name", names->GetBookmark()));
        const QString letters = QString::fromStdString(typed);
        for (const QChar letter : letters)
            // The window system's key code for a letter is its capital's.
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(letter.toUpper().unicode()),
                                QString(letter), Qt::NoModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    ASSERT_TRUE(names->Locate("ID", Variant(std::string("007")), 0));
    EXPECT_EQ(names->FieldByName("Name")->AsString(), first40);
    ASSERT_TRUE(names->Locate("ID", Variant(std::string("008")), 0));
    EXPECT_EQ(names->FieldByName("Name")->AsString(), kGreek);

    ConfigureToday("0503");
    ScanKey();
    EXPECT_EQ(NameShownAfterSheet("007"), first40);
    EXPECT_EQ(NameShownAfterSheet("008"), kGreek);
    const std::string exported = SummaryExport("typed.txt");
    EXPECT_NE(exported.find("007\t" + first40 + "\t"), std::string::npos) << exported;
    EXPECT_NE(exported.find("008\t" + kGreek + "\t"), std::string::npos) << exported;
}
