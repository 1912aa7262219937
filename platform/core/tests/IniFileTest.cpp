/*
 * Exercises TIniFile against real files in a fresh temporary folder per test. Missing files and
 * keys give the caller's defaults, and section and key names match without regard to case. The
 * tests also cover trimmed values, LF, CRLF and lone CR line ends, and integer, bool and float
 * parsing. Every write reaches disk at once in CRLF, keeping comments, blank lines and order, and
 * a write that cannot be made raises EIniFileException and leaves the old bytes and no extra file.
 */
#include "platform/core/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "FullDiskSupport.h"
#include "TextTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

namespace {
using V = std::vector<std::string>;

class IniFileTest : public ::testing::Test {
protected:
    TempFolder tmp;
    // Built from tmp, so it must stay declared after tmp. The file does not exist until a test
    // writes it.
    std::string path = tmp / "OmbrixSettings.ini";
};
}  // namespace

TEST_F(IniFileTest, MissingFileAndKeysGiveDefaults) {
    TIniFile ini(path);
    EXPECT_EQ("ABCDEF", ini.ReadString("Main", "OddLbls", "ABCDEF"));
    EXPECT_EQ(0, ini.ReadInteger("Main", "PortNo", 0));
    EXPECT_TRUE(ini.ReadBool("Main", "SoundOn", true));
    EXPECT_DOUBLE_EQ(2.5, ini.ReadFloat("Main", "Scale", 2.5));
    EXPECT_FALSE(ini.SectionExists("Main"));
    // Reading alone never creates the file.
    EXPECT_TRUE(ReadAll(path).empty());
}

TEST_F(IniFileTest, ReadsAnyLineEndsCaseInsensitiveNamesAndTrimmedValues) {
    // Mixes a comment before any section, a CRLF, a lone CR after "PortNo = 3 ", and spaces around
    // both values.
    WriteAll(path, "; settings\n[main]\r\n  PortNo = 3 \rLastForm=  A-1\n[Other]\nPortNo=9\n");
    TIniFile ini(path);
    EXPECT_EQ(3, ini.ReadInteger("MAIN", "portno", 0));
    EXPECT_EQ("A-1", ini.ReadString("Main", "LASTFORM", ""));
    EXPECT_EQ(9, ini.ReadInteger("other", "PortNo", 0));
    // A comment line is never taken as a key, even when asked for by its whole text.
    EXPECT_EQ("dflt", ini.ReadString("Main", "; settings", "dflt"));
    EXPECT_TRUE(ini.SectionExists("MAIN"));
    EXPECT_TRUE(ini.ValueExists("Main", "lastform"));
    EXPECT_FALSE(ini.ValueExists("Main", "Nope"));

    TStringList list;
    ini.ReadSections(list);
    // Section and key names come back spelled as in the file, in file order.
    EXPECT_EQ((V{"main", "Other"}), list.ToVector());
    ini.ReadSection("Main", list);
    EXPECT_EQ((V{"PortNo", "LastForm"}), list.ToVector());
    ini.ReadSectionValues("Main", list);
    EXPECT_EQ((V{"PortNo=3", "LastForm=A-1"}), list.ToVector());
}

TEST_F(IniFileTest, IntegerAndBoolParsing) {
    WriteAll(path,
             "[Main]\nDec=42\nNeg=-7\nHex1=0x1F\nHex2=$10\nBad=12abc\nEmpty=\n"
             "On=1\nOff=0\nTwo=2\nWord=yes\n");
    TIniFile ini(path);
    struct Case { const char* key; Integer value; };
    // "0x1F" gives 31 and "$10" gives 16. "12abc" and an empty value are not whole integers, so
    // the default -1 is returned, as for a missing key.
    for (const Case& c : {Case{"Dec", 42}, Case{"Neg", -7}, Case{"Hex1", 31}, Case{"Hex2", 16},
                          Case{"Bad", -1}, Case{"Empty", -1}, Case{"Missing", -1}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.value, ini.ReadInteger("Main", c.key, -1));
    }
    EXPECT_TRUE(ini.ReadBool("Main", "On", false));
    EXPECT_FALSE(ini.ReadBool("Main", "Off", true));
    // Any nonzero integer reads as true, not only 1.
    EXPECT_TRUE(ini.ReadBool("Main", "Two", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Word", true));  // not an integer: default
    // Together with the line above, this shows a non-integer value yields whichever default is
    // passed.
    EXPECT_FALSE(ini.ReadBool("Main", "Word", false));
}

TEST_F(IniFileTest, WritesGoToDiskAtOnceInCrLf) {
    TIniFile ini(path);
    ini.WriteInteger("Main", "PortNo", 3);
    // The file is written by the first write call, with no flush or close needed.
    EXPECT_EQ("[Main]\r\nPortNo=3\r\n", ReadAll(path));
    ini.WriteBool("Main", "SoundOn", false);
    ini.WriteBool("Main", "PrintScan", true);
    ini.WriteString("Main", "LastDir", "/home/t/Exports");
    ini.WriteString("Extra", "Name", "Zoë");
    // New keys of an existing section follow its last key, and a new section goes at the end.
    // Non-ASCII text is stored as given.
    EXPECT_EQ("[Main]\r\nPortNo=3\r\nSoundOn=0\r\nPrintScan=1\r\nLastDir=/home/t/Exports\r\n"
              "[Extra]\r\nName=Zoë\r\n",
              ReadAll(path));
    // No temporary files are left beside it.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(tmp.Path()), {}));
    // A second object on the same file sees every value.
    TIniFile other(path);
    EXPECT_FALSE(other.ReadBool("Main", "SoundOn", true));
    EXPECT_EQ("Zoë", other.ReadString("extra", "name", ""));
}

TEST_F(IniFileTest, UpdatesKeepOtherLinesOrderAndComments) {
    WriteAll(path,
             "; kept comment\n[Main]\nOddLbls=ABCDEF\n; inner comment\nportno=1\n\n"
             "[Other]\nx=1\n");
    TIniFile ini(path);
    ini.WriteInteger("Main", "PortNo", 5);  // replaced in place, spelling kept
    ini.WriteString("MAIN", "EvenLbls", "ABCD");  // new key after the section's last line
    ini.WriteString("New", "k", "v");
    // The blank line that ended [Main] stays after the inserted EvenLbls. So "last line" means the
    // last key or comment, not trailing blank lines.
    EXPECT_EQ("; kept comment\r\n[Main]\r\nOddLbls=ABCDEF\r\n; inner comment\r\nportno=5\r\n"
              "EvenLbls=ABCD\r\n\r\n[Other]\r\nx=1\r\n[New]\r\nk=v\r\n",
              ReadAll(path));
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection) {
    // [A] and [a] name the same section without regard to case.
    WriteAll(path, "[A]\nk=1\nj=2\n[B]\nk=3\n[a]\nk=4\n");
    TIniFile ini(path);
    ini.DeleteKey("a", "K");
    // Only the first matching section is searched: k=1 goes, and k=4 under [a] stays.
    EXPECT_EQ("[A]\r\nj=2\r\n[B]\r\nk=3\r\n[a]\r\n", ReadAll(path));
    ini.EraseSection("A");
    // EraseSection removes every section matching without case, here both [A] and the emptied [a].
    EXPECT_EQ("[B]\r\nk=3\r\n", ReadAll(path));
    ini.DeleteKey("B", "missing");
    ini.EraseSection("missing");
    // Deleting a missing key or section leaves the file untouched.
    EXPECT_EQ("[B]\r\nk=3\r\n", ReadAll(path));
}

TEST_F(IniFileTest, FloatsRoundTrip) {
    TIniFile ini(path);
    for (double v : {0.0, 1.5, -0.1, 123456.789, 1e20, 1.5e-7}) {
        ini.WriteFloat("F", "v", v);
        EXPECT_DOUBLE_EQ(v, ini.ReadFloat("F", "v", 99));
    }
    ini.WriteFloat("F", "big", 1e20);
    // Large floats are written in exponent form, as "1E20".
    EXPECT_EQ("1E20", ini.ReadString("F", "big", ""));
    ini.WriteString("F", "bad", "1,5");
    // A comma as decimal separator is not parsed, so the default comes back.
    EXPECT_DOUBLE_EQ(99, ini.ReadFloat("F", "bad", 99));
}

TEST_F(IniFileTest, ValueWithLineBreaksStaysOnItsLine) {
    TIniFile ini(path);
    ini.WriteString("Main", "LastForm", "A\r\n[Evil]\nPortNo=9");
    EXPECT_FALSE(ini.SectionExists("Evil"));
    // Each CR and LF becomes a space: "A\r\n[Evil]\nPortNo=9" reads back as "A", two spaces,
    // "[Evil]", a space, "PortNo=9". No new section or key is made.
    EXPECT_EQ("A  [Evil] PortNo=9", ini.ReadString("Main", "LastForm", ""));
}

TEST_F(IniFileTest, UnwritableFileRaisesAndNeverReportsSuccess) {
    // One path has a parent folder that does not exist, and the other is a folder itself.
    for (const std::string& bad : {tmp / "no/such/folder/x.ini", tmp.Path()}) {
        SCOPED_TRACE(bad);
        TIniFile ini(bad);
        try {
            ini.WriteString("Main", "PortNo", "1");
            FAIL() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ("Unable to write to " + bad, e.Message);
        }
    }
}

// A settings file written on a full disk (or by a process that may not make
// a file that long) raises and keeps its old settings byte for byte, with
// no temporary file left beside it.
TEST(IniFileFullDisk, AFailedWriteLeavesTheOldSettings) {
    // About 35 bytes, well under the 1000-byte limit below. The 4000-byte value pushes the file
    // far over it.
    const std::string old = "[Main]\r\nPortNo=3\r\nLastDir=/home/t\r\n";
    const std::string longValue(4000, 'x');
    auto expectKept = [&](const std::string& dir, const std::string& path) {
        TIniFile ini(path);
        try {
            ini.WriteString("Main", "LastDir", longValue);
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ("Unable to write to " + path, e.Message);
        }
        EXPECT_EQ(old, ReadAll(path));
        // Only the settings file and the small disk's filler may remain, so no temporary file is
        // left behind.
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "OmbrixSettings.ini" || name == "filler") << name;
        }
    };
    {
        TSmallDisk disk(16);
        // Where a small disk cannot be made, the reason is printed and only the file size case
        // runs.
        if (disk.Ready()) {
            WriteAll(disk.Dir() + "OmbrixSettings.ini", old);
            ASSERT_TRUE(disk.Fill());
            SCOPED_TRACE("full disk");
            expectKept(disk.Dir(), disk.Dir() + "OmbrixSettings.ini");
        } else {
            std::cout << "full disk case not run: " << disk.WhyNot() << "\n";
        }
    }
    TempFolder tmp;
    WriteAll(tmp / "OmbrixSettings.ini", old);
    // Stays in force until the end of the test, covering the write inside expectKept.
    TFileSizeLimit limit(1000);
    SCOPED_TRACE("file size limit");
    expectKept(tmp.Path(), tmp / "OmbrixSettings.ini");
}
