#pragma once
// The Excel workbook writer: the cells laid out by the spreadsheet engine
// become an Excel 5 (BIFF5) workbook, a "Book" stream in an OLE2 compound
// file. The workbook declares one code page, chosen from the texts it
// holds (Windows-1252 when that holds them all, else the first Windows code
// page that does); its texts are written in that code page, and when no
// code page holds every text the user is told once which texts lost
// characters.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docexport/deCstSprShtEng.h"
#include "platform/core/Streams.h"

class TdeExcelPreferences : public TdeSpreadSheetPreferences {
public:
    using TdeSpreadSheetPreferences::TdeSpreadSheetPreferences;
    Integer PagesPerWorksheet = 0;  // 0: no limit
    bool PrintGridLines = false;
    bool PageMargins = false;
    bool MetafileAsImage = false;
    void Assign(const TPersistent* source) override;
};

enum TdeCellBorderStyle { cbsNone, cbsThin, cbsMedium, cbsDashed, cbsDotted, cbsThick, cbsDouble, cbsHair };

class TdeCellBorder : public TPersistent {
public:
    bool Enabled = false;
    TdeCellBorderStyle Style = cbsNone;
    TColor Color = 0;
    void Assign(const TPersistent* source) override;
};

using TdeOnNeedSheetName = std::function<void(TObject* sender, std::string& sheetName, Integer sheetNo)>;

struct TdeSheetItem {
    std::string Name;  // UTF-8 until the workbook's code page is known
    Int64 Size = 0;    // size of the sheets area after this sheet
};

class TdeCustomExcelEngine : public TdeCustomSpreadSheetEngine {
public:
    explicit TdeCustomExcelEngine(TComponent* owner);
    ~TdeCustomExcelEngine() override;

    TdeExcelPreferences* Preferences() {
        return static_cast<TdeExcelPreferences*>(TdeCustomDocumentEngine::Preferences());
    }
    TdeCellBorder* CellBorder() { return &cellBorder_; }
    TdeOnNeedSheetName OnNeedSheetName;

    // Writes a record header (id, length) and the given 16-bit words.
    static void WriteBiffRecord(Word id, Word length, TStream& stream, const std::vector<Word>& words = {});
    // The compound file holding the Book stream.
    static std::string CompoundFile(const std::string& book);
    static Word PaperSizeCode(TdePaperSize size);

    void StartDocument() override;
    void FinishDocument() override;
    void FinishPage() override;
    void RenderText(TdeTextItem* item) override;
    void NewSheet(bool newPage) override;
    const std::vector<TdeSheetItem>& Sheets() const { return sheets_; }
    // The code page of the workbook written last (0 before the first).
    Integer CodePage() const { return codePage_; }
    // The code page that holds the texts: Windows-1252 when it holds them
    // all, else the first known code page that does; when none does, the
    // one that holds the most texts whole, and `lossy` (when given) receives
    // the texts that lose characters in it.
    static Integer ChooseCodePage(const std::vector<std::string>& texts, std::vector<std::string>* lossy = nullptr);

protected:
    std::unique_ptr<TdePreferences> CreatePreferences() override;
    virtual void WriteDrawingObjects(TStream&) {}
    void WriteWorksheet();
    // The current sheet's record buffer (cells and drawing objects).
    TMemoryStream& CellBuffer() { return cells_; }
    // Rows of the current sheet start at this row of the layout.
    Integer SheetRowBase() const { return sheetRowBase_; }
    // A record of the cell buffer, written from `recordStart` without its
    // text, receives the text once the workbook's code page is known: its
    // bytes (at most maxBytes) go in at `textAt`, and the 16-bit fields at
    // `lengthFields` (offsets in the record as written, the record length
    // at 2 among them) grow by their number.
    void AddPendingText(Int64 recordStart, Int64 textAt, std::vector<Integer> lengthFields, std::string text,
                        std::size_t maxBytes);

private:
    void WriteCellXF(TStream& s, Integer font, Integer format, Byte align, const TBrush* brush, bool wrap);
    void WriteFont(TStream& s, const TFont& f);
    std::string WorkbookGlobals();
    // Chooses the code page, says which texts it cannot hold, and puts the
    // texts into the sheets area.
    void EncodeTexts();
    struct TPendingText {
        Int64 Offset = 0;  // in the cell buffer, or in the sheets area once the sheet is written
        bool InSheets = false;
        Int64 TextAt = 0;
        std::vector<Integer> LengthFields;
        std::string Text;
        std::size_t MaxBytes = 0;
    };
    std::vector<TPendingText> texts_;
    Integer codePage_ = 0;
    void Clear();

    TdeCellBorder cellBorder_;
    TStream* out_ = nullptr;
    std::unique_ptr<TReplacingFileStream> file_;
    TMemoryStream sheetsArea_;
    TMemoryStream cells_;
    std::vector<TdeSheetItem> sheets_;
    Integer sheetCount_ = 0;
    Int64 nameLengths_ = 0;
    // Used cell range of the sheet being built; rows are counted from the
    // sheet's first row (a sheet holds at most 65536 rows).
    Integer firstRow_ = -1, lastRow_ = -1, firstCol_ = -1, lastCol_ = -1;
    Integer sheetRowBase_ = 0;
    bool pendingCells_ = false;
    Integer pagesSinceSheet_ = 0;  // pages finished since the last sheet was written
};
