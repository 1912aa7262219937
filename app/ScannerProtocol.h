#pragma once
// The optical mark scanner's wire protocol as the program speaks it: the
// one-character commands, the classification of replies by the three users
// of the port (the port set-up dialog, the calibration dialog and the
// scoring wizard), the version rule that picks the calibration length, and
// the layout of the frame the scanner sends for each answer sheet.
//
// Line settings of the scanner's port: 19200 baud, 8 data bits, no parity,
// 1 stop bit, DTR and RTS raised, no flow control.

#include <cstddef>
#include <string>

// Commands: one character each, sent without terminator.
extern const char* const kScanCmdAttention;  // "@" are you there
extern const char* const kScanCmdVersion;    // "v" report version
extern const char* const kScanCmdCalibrate;  // "c" start calibration
extern const char* const kScanCmdStore;      // "s" store calibration data
extern const char* const kScanCmdScan;       // "g" scan sheets, mark-code frames
extern const char* const kScanCmdScanRaw;    // "m" scan sheets, raw mark bytes

// "m" in raw mark-byte mode, "g" otherwise.
std::string ScanStartCommand(bool rawMarkBytes);

// How long a scanner has to answer "@" before it is taken for silent.
constexpr unsigned kScannerReplyWaitMs = 4000;

// How long a "K" behind a noise "." waits for letters that would make it the
// start of a status word before it is taken for the ready reply. The rest of
// a reply follows within a few byte times (half a millisecond each at 19200
// baud) plus the serial driver's latency.
constexpr unsigned kScannerDotReplySilenceMs = 200;

// ---- Port set-up dialog -------------------------------------------------

enum TSetupReply {
    srWaiting,    // nothing recognised yet: the buffer stays
    srReady,      // starts with "K" or holds "{" CR LF
    srVersion,    // holds "." CR LF: a version report
    srDiscarded,  // starts with "T", "@" or "Y": echo or status of no interest
};

// The set-up dialog's receive buffer, kept across data-available events.
class TScannerSetupReceiver {
public:
    void Append(const std::string& bytes) { buffer_ += bytes; }
    const std::string& Buffer() const { return buffer_; }
    // Classifies the buffer. A recognised reply is returned in `reply` and
    // the buffer is cleared; srWaiting leaves it unchanged.
    TSetupReply Classify(std::string* reply = nullptr);
    void Clear() { buffer_.clear(); }

private:
    std::string buffer_;
};

// The version number of a version report ("Version " + number + ... "(C)"
// ...): 0 when the text is not a number or "(C)" is missing.
double ParseScannerVersion(const std::string& reply);
// Scanners above 0 and below 3.1 calibrate with 4 sheets, all others with 8.
// The version is compared as a double with 3.1 in extended precision, so a
// reported 3.1 counts as 8 sheets.
bool UsesFourSheetCalibration(double version);

// ---- Calibration dialog --------------------------------------------------

enum TCalibrationReply {
    crIgnored,
    crReady,          // first character "K" or "S"
    crSheetA,         // exactly "A" or "a": sheet 1
    crSheet_b,        // exactly "b": sheet 2
    crSheet_c,        // exactly "c": sheet 3
    crSheet_d,        // exactly "d": sheet 4
    crSheet_e,        // exactly "e": sheet 5
    crSheetB,         // exactly "B": sheet 2 of 4, or 6 of 8
    crSheetC,         // exactly "C": sheet 3 of 4, or 7 of 8
    crSheetD,         // exactly "D": sheet 4 of 4, or 8 of 8
    crComplete,       // exactly "E"
    crStored,         // first character "G" or "g"
    crStoreFailed,    // first character "F" or "f"
    crTimedOut,       // first character "T" or "t"
};

// The bytes of one data-available event, compared as a whole, in the
// dialog's order of tests.
TCalibrationReply ClassifyCalibrationReply(const std::string& reply);
// The sheet a prompt asks for (1 to 8), 0 for replies that are no prompt.
int CalibrationSheetNumber(TCalibrationReply reply, bool fourSheets);

// ---- Sheet frame -----------------------------------------------------------

// The frame's text before its first "E" (the "E" and what follows are
// dropped).
std::string ScannerFramePayload(const std::string& frame);

// A frame starts with "S", or with the optional "~" of the answer part.
inline bool IsScannerFrameStart(char c) { return c == 'S' || c == '~'; }
// The longest frame any form number allows, its "E" included: 99 question
// positions and 99 ID digits of two mark codes each, behind a leading "S"
// and "~". Bytes that would make a frame longer than this are no frame.
constexpr std::size_t kLongestScannerFrame = 2 + 99 + 2 * 99 + 1;

// The marks a frame carries: its payload without the leading "S" and "~".
std::size_t ScannerFrameMarkCount(const std::string& frame);
// Whether a frame carries a sheet: at least one mark, and every mark of its
// ID part (2 x idDigits). Anything shorter ("SE", a frame cut inside its ID)
// is what is left of a broken transfer, a bad scan to be fed again.
bool ScannerFrameHoldsSheet(const std::string& frame, int idDigits);

// Status replies: the scanner answers with a line of words, "." + text +
// CR LF, and the words may hold the letters "S" and "E". A status line is
// no longer than this, its line end included; a "." with no line feed
// within this reach began no status line.
constexpr std::size_t kLongestScannerStatus = 128;

// What a "." in the received bytes is. Line noise brings lone "." bytes,
// so a "." is a status reply only when its line reads as one.
enum TScannerDotKind {
    sdNoise,         // a lone byte: what follows is read as if it were not there
    sdStatus,        // a status reply, up to and with its line feed (End)
    sdAwaitingLine,  // its line is still arriving
    sdAwaitingWord,  // a "K" behind it ends the bytes: the ready reply, or the
                     // first letter of a status word ("KEY OK"); the next bytes
                     // tell, or the scanner's silence behind it
};
struct TScannerDot {
    TScannerDotKind Kind = sdNoise;
    std::size_t End = 0;  // sdStatus: the position behind the line feed
};
// What the scanner sends for each sheet of the form in use.
struct TScannerSheetLayout {
    int Questions = 0;          // question positions per sheet
    int IdDigits = 0;           // ID digits, two mark codes each
    bool RawMarkBytes = false;  // bit patterns ("m") instead of mark codes ("g")
};
// The "." at `at` of `text` (the bytes received so far), for sheets of the
// given layout. It is noise:
// - when a "K" behind it ends there, the ready reply (a line end, a frame
//   start, a "." or another "K" follows);
// - when a frame start and at least a sheet's marks reach an "E" before its
//   line feed: that frame is read, or rejected, exactly as without the ".".
//   A sheet's marks are every mark of its ID part, or on a form without ID
//   digits every question's mark. In mark-code mode only mark codes count,
//   so the letters of a status word ("Sheet feed Error", "SCANNER READY")
//   never make a sheet, while a frame with stray bytes among its marks
//   still does; in raw mark-byte mode every byte but "E" counts;
// - when no line feed comes within kLongestScannerStatus bytes.
// Otherwise its line is a status reply, or still arriving.
TScannerDot ClassifyScannerDot(const std::string& text, std::size_t at, const TScannerSheetLayout& layout);

struct TScannerFrameParts {
    std::string Answers;  // one mark code per question position, last position first
    std::string Id;       // two mark codes per ID digit, the first digit last
};

// Cuts a frame into its answer and ID parts. The frame's lead ("S", "~" or
// "S~") is never an answer: it is dropped first, then the ID part is the
// last 2 x idDigits characters of what is left and the answer part the
// characters before them. In raw mark-byte mode both parts are converted
// from bit patterns to mark codes (bubble 6 only in the ID part).
TScannerFrameParts SplitScannerFrame(const std::string& frame, int idDigits, bool rawMarkBytes);

// The bubbles of a raw mark byte as digits, in the order of the bits 0x20
// (bubble 1), 0x10, 0x08, 0x04, 0x02 and, when allowSix, 0x01 (bubble 6).
std::string MarkBitsToDigits(unsigned char markByte, bool allowSix);
// One raw mark byte as a mark code: "S" and "~" stay; one bubble gives its
// digit, several "X", none "B".
char MarkByteToCode(unsigned char markByte, bool allowSix);
std::string DecodeMarkBytes(const std::string& part, bool allowSix);

// The mark codes of a sheet in question order (first question first): taken
// from the end of the answer part, at most questionsPerSheet of them (fewer
// when the answer part is shorter).
std::string ScannerSheetMarks(const std::string& answers, int questionsPerSheet);

// Whether two ID mark codes encode one digit: two characters, neither "X",
// at least one "B".
bool IsValidIdPair(const std::string& pair);
// The ID digits of an ID part (frame order), or a text starting with "BAD"
// for an ambiguous ("BAD Ambiguous Number") or doubly marked
// ("BAD Two Bubble Number") digit. A column with both positions blank adds
// no digit.
std::string DecodeScannerId(const std::string& idPart);
