/*
 * Checks the scanner protocol helpers as plain functions against tables of cases: the command
 * strings, a setup receiver that buffers incoming bytes and classifies them, the version parser
 * with the four-sheet calibration rule, calibration reply kinds with their sheet numbers, and the
 * frame splitter with mark and ID decoding. Each table row streams its input into the failure
 * message, so a failing row is named. The frame tests chain SplitScannerFrame into
 * ScannerSheetMarks and DecodeScannerId, the way a received frame passes through them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/ScannerProtocol.h"

TEST(ScannerProtocol, Commands) {
    EXPECT_STREQ("@", kScanCmdAttention);
    EXPECT_STREQ("v", kScanCmdVersion);
    EXPECT_STREQ("c", kScanCmdCalibrate);
    EXPECT_STREQ("s", kScanCmdStore);
    EXPECT_EQ("g", ScanStartCommand(false));
    EXPECT_EQ("m", ScanStartCommand(true));
}

// A recognised or discarded reply takes the whole buffer and leaves it empty. A waiting result
// leaves the bytes buffered and the reply empty. A split version reply is checked only after its
// final "\r\n" chunk.
TEST(ScannerProtocol, SetupReplies) {
    struct Case {
        std::vector<std::string> events;  // bytes of successive data-available events
        TSetupReply last;
        std::string reply;                // the recognised reply (whole buffer)
        std::string left;                 // buffer afterwards
    } cases[] = {
        {{"K"}, srReady, "K", ""},
        {{"K\r\n"}, srReady, "K\r\n", ""},
        {{"xx{\r\nyy"}, srReady, "xx{\r\nyy", ""},
        {{"Version 3.0 (C) Maker Inc.\r\n"}, srVersion, "Version 3.0 (C) Maker Inc.\r\n", ""},
        {{"Version 3.0 (C) Mak", "er Inc.", "\r\n"}, srVersion, "Version 3.0 (C) Maker Inc.\r\n", ""},
        {{"T"}, srDiscarded, "T", ""},
        {{"@"}, srDiscarded, "@", ""},
        {{"Yes"}, srDiscarded, "Yes", ""},
        {{"Vers"}, srWaiting, "", "Vers"},
        {{"\r\n"}, srWaiting, "", "\r\n"},
        {{"{\r"}, srWaiting, "", "{\r"},
    };
    for (const Case& c : cases) {
        // A fresh receiver for each case, so no bytes carry over from the case before.
        TScannerSetupReceiver r;
        TSetupReply kind = srWaiting;
        std::string reply;
        for (const auto& e : c.events) {
            r.Append(e);
            // Classify runs after every Append, as a data-available handler would. Earlier results
            // are overwritten, so only the result after the last chunk is checked.
            kind = r.Classify(&reply);
        }
        EXPECT_EQ(c.last, kind) << c.events[0];
        EXPECT_EQ(c.reply, reply) << c.events[0];
        EXPECT_EQ(c.left, r.Buffer()) << c.events[0];
    }
}

TEST(ScannerProtocol, VersionRule) {
    struct Case {
        const char* reply;
        double version;
        bool fourSheets;
    } cases[] = {
        {"Version 3.0 (C) Maker Inc.\r\n", 3.0, true},
        {"Version 2.95(C)", 2.95, true},
        {"Version 3.1 (C) Maker Inc.\r\n", 3.1, false},
        {"Version 3.2 (C) Maker Inc.\r\n", 3.2, false},
        {"Version 3.0 Maker Inc.\r\n", 0, false},  // no "(C)"
        {"Version x.y (C)\r\n", 0, false},
        {"Version  (C)\r\n", 0, false},
        {"2.5 (C)", 2.5, true},                   // no "Version": the whole reply
        {"Version 0 (C)", 0, false},
        {"Version -1 (C)", -1, false},
    };
    for (const Case& c : cases) {
        // EXPECT_DOUBLE_EQ allows only a few ULPs, so "2.95" must parse to the same double as the
        // literal 2.95.
        EXPECT_DOUBLE_EQ(c.version, ParseScannerVersion(c.reply)) << c.reply;
        // The rule is fed the parser's own output rather than c.version, so the two are tested
        // together.
        EXPECT_EQ(c.fourSheets, UsesFourSheetCalibration(ParseScannerVersion(c.reply))) << c.reply;
    }
    EXPECT_TRUE(UsesFourSheetCalibration(3.0999));
    EXPECT_FALSE(UsesFourSheetCalibration(3.1)) << "3.1 as a double lies above 3.1 in extended precision";
}

// "A" and "a" are the same sheet, lowercase b to e are sheets of their own, and "good" and "fail"
// count as "G" and "F". Among two-letter replies, "KE" is accepted while "Ab" and "EE" are
// ignored.
TEST(ScannerProtocol, CalibrationReplies) {
    struct Case {
        const char* reply;
        TCalibrationReply kind;
        int sheetOf4;
        int sheetOf8;
    } cases[] = {
        {"K", crReady, 0, 0},        {"S", crReady, 0, 0},         {"KE", crReady, 0, 0},
        {"A", crSheetA, 1, 1},       {"a", crSheetA, 1, 1},        {"b", crSheet_b, 0, 2},
        {"c", crSheet_c, 0, 3},      {"d", crSheet_d, 0, 4},       {"e", crSheet_e, 0, 5},
        {"B", crSheetB, 2, 6},       {"C", crSheetC, 3, 7},        {"D", crSheetD, 4, 8},
        {"E", crComplete, 0, 0},     {"G", crStored, 0, 0},        {"good", crStored, 0, 0},
        {"F", crStoreFailed, 0, 0},  {"fail", crStoreFailed, 0, 0}, {"T", crTimedOut, 0, 0},
        {"t", crTimedOut, 0, 0},     {"Ab", crIgnored, 0, 0},      {"EE", crIgnored, 0, 0},
        {"", crIgnored, 0, 0},       {"\r\n", crIgnored, 0, 0},    {"x", crIgnored, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.kind, ClassifyCalibrationReply(c.reply)) << c.reply;
        // Only sheet A and uppercase B to D have a four-sheet number (1 to 4), so the lowercase
        // sheets are left unchecked there.
        if (c.sheetOf4) {
            EXPECT_EQ(c.sheetOf4, CalibrationSheetNumber(c.kind, true)) << c.reply;
        }
        // The eight-sheet order is A, b, c, d, e, B, C, D, numbered 1 to 8. Any kind that is not a
        // sheet gives 0.
        EXPECT_EQ(c.sheetOf8, CalibrationSheetNumber(c.kind, false)) << c.reply;
    }
}

TEST(ScannerProtocol, FrameLayout) {
    // Five questions answered 1, 2, 3, X, B (frame order is reversed), ID 35.
    TScannerFrameParts p = SplitScannerFrame("BX321" "2BB5" "E\r\nK", 2, false);
    // With 2 ID digits, the ID part is the 2 * 2 = 4 characters before "E", and the answers are
    // everything ahead of them. The "\r\nK" after "E" is dropped.
    EXPECT_EQ("BX321", p.Answers);
    EXPECT_EQ("2BB5", p.Id);
    // Reading "BX321" backwards gives "123XB".
    EXPECT_EQ("123XB", ScannerSheetMarks(p.Answers, 5));
    // Reversed, "2BB5" is "5BB2". The pair "5B" gives 3 and "B2" gives 5.
    EXPECT_EQ("35", DecodeScannerId(p.Id));

    // The lead is never an answer, whichever the scanner sends; a "~"
    // behind the first answer is a mark code like any other.
    for (const char* lead : {"", "S", "~", "S~"}) {
        p = SplitScannerFrame(lead + std::string("B1" "B5E"), 1, false);
        EXPECT_EQ("B1", p.Answers) << lead;
        EXPECT_EQ("B5", p.Id) << lead;
        EXPECT_EQ("1", ScannerSheetMarks(p.Answers, 1)) << "only the last Q characters";
        EXPECT_EQ("1B", ScannerSheetMarks(p.Answers, 9)) << "fewer when the part is shorter";
    }
    // Only a leading "S" is dropped here: after it comes "B", so the "~" stays as an answer code.
    EXPECT_EQ("B~1", SplitScannerFrame("SB~1" "B5E", 1, false).Answers);
    // A frame of only its ID marks has no answers.
    p = SplitScannerFrame("S" "B2B3B4" "E", 3, false);
    EXPECT_EQ("", p.Answers);
    // "B2B3B4" reversed is "4B3B2B", whose pairs give 2, 1 and 0.
    EXPECT_EQ("210", DecodeScannerId(p.Id));

    // With no ID digits, everything before "E" is answers.
    p = SplitScannerFrame("123E", 0, false);
    EXPECT_EQ("123", p.Answers);
    EXPECT_EQ("", p.Id);
    // Four digits are asked for but only "1" stands before "E": the ID takes what there is and no
    // answers remain.
    p = SplitScannerFrame("1E", 4, false);
    EXPECT_EQ("", p.Answers);
    EXPECT_EQ("1", p.Id);
    EXPECT_EQ("", ScannerFramePayload("E123"));
    // With no "E", the whole string comes back, lead included.
    EXPECT_EQ("S12", ScannerFramePayload("S12"));
}

TEST(ScannerProtocol, RawMarkBytes) {
    struct Case {
        unsigned char byte;
        char answer;  // in the answer part (no bubble 6)
        char id;      // in the ID part
    } cases[] = {
        {0x20, '1', '1'}, {0x10, '2', '2'}, {0x08, '3', '3'}, {0x04, '4', '4'}, {0x02, '5', '5'},
        {0x01, 'B', '6'}, {0x30, 'X', 'X'}, {0x00, 'B', 'B'}, {0x40, 'B', 'B'}, {0x80, 'B', 'B'},
        {0xC4, '4', '4'}, {0x21, '1', 'X'}, {'S', 'S', 'S'}, {'~', '~', '~'},
    };
    for (const Case& c : cases) {
        // High bits 0x40 and 0x80 are ignored, and two bubbles read as "X". Bit 0x01 is bubble 6
        // only in the ID part, so 0x21 is "1" as an answer but "X" as an ID mark.
        EXPECT_EQ(c.answer, MarkByteToCode(c.byte, false)) << int(c.byte);
        EXPECT_EQ(c.id, MarkByteToCode(c.byte, true)) << int(c.byte);
    }
    // Each set bubble bit becomes its digit in bubble order: 0x28 = 0x20 | 0x08 gives "13". In the
    // ID part 0x01 adds "6".
    EXPECT_EQ("13", MarkBitsToDigits(0x28, false));
    EXPECT_EQ("16", MarkBitsToDigits(0x21, true));

    // Raw frame: "S", answer marks 1 and X in frame order, ID digit 3 (pair B5 in frame order),
    // then "E" (0x45) ends the frame.
    std::string frame = {'S', 0x60, 0x70, 0x40, 0x42, 0x45, 0x10};
    // With the raw flag each byte is read as mark bits. 0x60 and 0x70 give "1X" and 0x40 0x42 give
    // "B5", while 0x45 is the "E" that ends the frame, so 0x10 after it is dropped.
    TScannerFrameParts p = SplitScannerFrame(frame, 1, true);
    EXPECT_EQ("1X", p.Answers);
    EXPECT_EQ("B5", p.Id);
    EXPECT_EQ("3", DecodeScannerId(p.Id));
    EXPECT_EQ("X1", ScannerSheetMarks(p.Answers, 2));
}

// The ID part is reversed and read in pairs. A bubble in the pair's first place gives bubble minus
// 2, and one in the second place gives bubble plus 3. For example "B2B6B5B4B3" reversed gives
// "3B", "4B", "5B", "6B", "2B", which read as 1, 2, 3, 4, 0.
TEST(ScannerProtocol, IdDecoding) {
    struct Case {
        const char* idPart;  // frame order
        const char* id;
    } cases[] = {
        {"2BB5", "35"},
        {"B2B6B5B4B3", "12340"},
        {"6BB6", "49"},       // reversed 6BB6: pair 6B -> 4, pair B6 -> 9
        {"B2BBB5", "30"},     // a blank column adds no digit
        {"", ""},
        {"31", "BAD Two Bubble Number"},
        {"BX", "BAD Ambiguous Number"},
        {"1X", "BAD Two Bubble Number"},
        {"XX", "BAD Two Bubble Number"},
        {"2B" "31", "BAD Two Bubble Number"},  // stops at the first bad pair (the first digit)
        {"B1", "-1"},                          // a digit below 0 keeps its sign
    };
    for (const Case& c : cases) EXPECT_EQ(c.id, DecodeScannerId(c.idPart)) << c.idPart;

    // A valid pair has exactly two characters with at least one blank "B". "XB" fails, and so do
    // two marks or a single character.
    EXPECT_TRUE(IsValidIdPair("B3"));
    EXPECT_TRUE(IsValidIdPair("BB"));
    EXPECT_FALSE(IsValidIdPair("XB"));
    EXPECT_FALSE(IsValidIdPair("13"));
    EXPECT_FALSE(IsValidIdPair("B"));
}
