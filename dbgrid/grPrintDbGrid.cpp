/*
 * Turns a data-aware grid's records into a printed or previewed report through one shared print
 * window. BuildReport lays out the page header, column header, detail and summary bands from the
 * grid's visible columns, shrunk by one scale factor to the printable width. Run collects the
 * bookmark of every record, then the report engine calls qrGridNeedData once per detail row; each
 * call moves the dataset to the next bookmark, fills the detail controls from it and adds to the
 * column totals, which appear after the last record. The grid calls PreparePrint, where
 * OnPrintGrid may cancel, and then PrintReport or PreviewReport.
 */
#include "dbgrid/grPrintDbGrid.h"

#include <cctype>
#include <cmath>

#include "dbgrid/DBGrid.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"
#include "platform/core/MathUtils.h"
#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Forms.h"

namespace {

// A 13 by 13 white box with a black frame; the checked picture adds a tick of two lines. The GUI
// application must exist before a bitmap is made.
std::shared_ptr<TBitmap> CheckBoxPicture(bool checked) {
    EnsureGuiApplication();
    auto bmp = std::make_shared<TBitmap>();
    bmp->SetSize(13, 13);
    TCanvas* c = bmp->Canvas();
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clBlack);
    c->Rectangle(TRect(0, 0, 13, 13));
    if (checked) {
        c->MoveTo(3, 6);
        c->LineTo(5, 9);
        c->LineTo(10, 3);
    }
    return bmp;
}

// grColorNotSet marks a colour nobody set, as opposed to any real colour.
bool IsColorSet(TColor c) { return c != grColorNotSet; }

// A check-box cell prints checked for "1" or 1; any other value, also text
// that is no number at all, prints unchecked instead of stopping the print.
bool IsCheckedValue(const Variant& value) {
    // An empty or null value is unchecked without being compared at all.
    if (value.IsEmpty() || value.IsNull()) return false;
    try {
        return value == Variant(1);
    } catch (const EVariantError&) {
        return false;
    }
}

}  // namespace

// ------------------------------------------------------------ totals

void TfmPrintDbGrid::AddToTotal(const TgrReportControl& label, TosReportTotal& total) {
    // Example: "$1,234.50" walked from the end: the point sets Kind 6, the comma goes, then the
    // '$' goes and sets Kind 7, leaving "1234.50", so 1234.5 is added. "12 kg" meets a letter and
    // adds nothing.
    std::string text = Trim(label.Caption);
    if (text.empty()) return;
    // From the last character to the first: the currency sign and the
    // separators go, a point marks a decimal, letters end the walk.
    for (std::size_t i = text.size(); i-- > 0;) {
        char ch = text[i];
        if (ch == '$') {
            text.erase(i, 1);
            total.Kind = 7;
        } else if (ch == ',' || ch == '(' || ch == ')') {
            text.erase(i, 1);
        } else if (ch == '.') {
            total.Kind = 6;
        } else if (std::isalpha(static_cast<unsigned char>(ch)) || std::string("!#%&*^@").find(ch) != std::string::npos) {
            return;
        }
    }
    double v = 0;
    // Text that still does not parse adds 0 rather than failing.
    if (!TryStrToFloat(Trim(text), v)) v = 0;
    total.Sum += v;
}

// Kind 6 prints two decimals with negatives in parentheses, Kind 7 the same with a dollar sign;
// otherwise the sum is rounded to an integer. Example: 1234.25 with Kind 6 prints "1,234.25".
std::string TosReportTotal::Text() const {
    switch (Kind) {
        case 6: return FormatFloat("#,##0.00;(#,##0.00)", Sum);
        case 7: return FormatFloat("$#,##0.00;($#,##0.00)", Sum);
        default: return std::to_string(Round(Sum));
    }
}

// ------------------------------------------------------------ the window

TfmPrintDbGrid::TfmPrintDbGrid(TComponent* owner) : TComponent(owner) {
    SetName("fmPrintDbGrid");
    RichEdit1.Kind = rckRichText;
    RichEdit1.Name = "RichEdit1";
    // Index 0 is unchecked and 1 checked; FormCreate depends on that order.
    ilImages = {CheckBoxPicture(false), CheckBoxPicture(true)};
    qrGrid.OnBeforePrint = [this](bool& print) { qrGridBeforePrint(this, print); };
    qrGrid.OnNeedData = [this](bool& more) { qrGridNeedData(this, more); };
    qrGrid.OnAfterPrint = [this] { qrGridAfterPrint(this); };
    qrGrid.OnAfterPreview = [this] { qrGridAfterPreview(this); };
    // Called last, after the pictures it takes exist.
    FormCreate(this);
}

TfmPrintDbGrid::~TfmPrintDbGrid() { FormDestroy(this); }

namespace {
TfmPrintDbGrid* sharedPrintWindow = nullptr;
}

// Made on first use. FormDestroy clears the pointer, so a call after the window went makes a new
// one.
TfmPrintDbGrid* TfmPrintDbGrid::Shared() {
    // Owned by the application, which lives as long as the program.
    if (!sharedPrintWindow) sharedPrintWindow = new TfmPrintDbGrid(Application);
    return sharedPrintWindow;
}

// Never creates the window; null when none exists.
TfmPrintDbGrid* TfmPrintDbGrid::SharedIfMade() { return sharedPrintWindow; }

void TfmPrintDbGrid::FormCreate(TObject*) {
    checked_ = ilImages[1];
    unchecked_ = ilImages[0];
}

void TfmPrintDbGrid::FormDestroy(TObject*) {
    checked_.reset();
    unchecked_.reset();
    columns_.clear();
    totals_.clear();
    records_.clear();
    grid_ = nullptr;
    // Only the shared window clears the shared pointer.
    if (sharedPrintWindow == this) sharedPrintWindow = nullptr;
}

// Only the grid being reported is forgotten. With grid_ null, qrGridNeedData ends the data at
// once.
void TfmPrintDbGrid::ForgetGrid(TgrCustomDBGrid* grid) {
    if (grid_ != grid) return;
    grid_ = nullptr;
    records_.clear();
}

void TfmPrintDbGrid::qrGridBeforePrint(TObject*, bool& printReport) {
    // recordIndex_ counts from 1 into records_.
    printReport = grid_ && !records_.empty();
    recordIndex_ = 1;
}

void TfmPrintDbGrid::qrGridAfterPrint(TObject*) { recordIndex_ = 1; }

void TfmPrintDbGrid::qrGridAfterPreview(TObject*) { recordIndex_ = 1; }

// Each visible column costs its width plus an 8-pixel gap. Example: widths 300 and 400 on a
// 500-wide page sum to 716, scale 1.432.
double TfmPrintDbGrid::CalcScale(TgrCustomDBGrid* grid, Integer printCount, Integer printableWidth) const {
    // Only the columns that print count: visible ones.
    double sum = 0;
    for (Integer i = 1; i <= printCount; ++i) {
        TgrCol* col = grid->Col(grid->DataColOfDisplay(i));
        if (col && col->Visible()) sum += col->Width() + 8;
    }
    // The scale is 1 when the columns fit, or when the width is 0, so columns never grow.
    return printableWidth > 0 && sum > printableWidth ? sum / double(printableWidth) : 1.0;
}

void TfmPrintDbGrid::LayOutColumns(TgrCustomDBGrid* grid, Integer printableWidth) {
    columns_.clear();
    totals_.clear();
    Integer printCount = grid->Cols();
    // PrintCols limits the printed display columns only when it lies between 1 and Cols - 1.
    if (grid->PrintCols() > 0 && grid->PrintCols() < grid->Cols()) printCount = grid->PrintCols();
    scale_ = CalcScale(grid, printCount, printableWidth);
    Integer x = 2;
    for (Integer i = 1; i <= printCount; ++i) {
        Integer dataCol = grid->DataColOfDisplay(i);
        TgrCol* col = grid->Col(dataCol);
        if (!col || !col->Visible()) continue;
        // A column that would end past the page ends the list.
        if (x + Integer(Round(col->Width() / scale_)) > printableWidth) break;
        TgrPrintColumn pc;
        pc.DisplayCol = i;
        pc.DataCol = dataCol;
        pc.Left = x;
        pc.Width = col->Width();
        if (grid->PrintTotals() && col->PrintTotals()) {
            // FillDetailBand and ShowTotals treat a negative index as no total.
            pc.Total = Integer(totals_.size());
            // The label "Total<i>" equals the summary control's name, which is how ShowTotals
            // finds it. Kind 3 prints a rounded integer until a point or '$' is seen.
            totals_.push_back(TosReportTotal{dataCol, "Total" + std::to_string(i), 3, 0});
        }
        columns_.push_back(pc);
        x += Integer(Round((col->Width() + 8) / scale_));
    }
}

void TfmPrintDbGrid::BuildReport(TgrCustomDBGrid* grid) {
    // Nothing of the previous report stays.
    columns_.clear();
    totals_.clear();
    records_.clear();
    grid_ = grid;
    qrGrid.Orientation = orientation_ == pmPortrait ? poPortrait : poLandscape;
    qrGrid.Title = title_;
    TFont* font = grid->Font();
    std::string fontName = font->Name();
    double fontSize = font->Size();

    // Page header: date and time, title, page number.
    TgrReportBand& header = qrGrid.PageHeader;
    header.Controls.clear();
    header.Height = 40;
    // The page label sits 50 pixels in from the right edge.
    Integer pageLabelLeft = qrGrid.PrintableWidth() - 50;
    const Integer pageLabelWidth = 30;
    header.Controls.push_back({rckLabel, "QRLabel1", 4, 4, 52, 14, "Date time:"});
    header.Controls.push_back({rckSysData, "QRSysData1", 56, 4, 160, 14, "", sdDateTime});
    TgrReportControl title{rckSysData, "qrReportTitle", 0, 4, qrGrid.PrintableWidth(), 24, "", sdReportTitle};
    title.FontSize = 14;
    title.FontStyle = fsBold;
    title.Alignment = taCenter;
    header.Controls.push_back(title);
    header.Controls.push_back({rckLabel, "qlPageLabel", pageLabelLeft, 4, pageLabelWidth, 14, "Page:"});
    header.Controls.push_back(
        {rckSysData, "qsPageNo", pageLabelLeft + pageLabelWidth + 4, 4, 40, 14, "", sdPageNumber});

    // Detail rows share the page below the headers.
    Integer lines = std::max<Integer>(grid->PrintLinesPerPage(), 1);
    Integer available = qrGrid.PageHeight() - qrGrid.PageHeader.Height - qrGrid.ColumnHeader.Height -
                        qrGrid.MarginTop - qrGrid.MarginBottom;
    rowHeight_ = Integer(Round(double(available) / double(lines))) - 1;
    qrGrid.Detail.Height = rowHeight_;

    LayOutColumns(grid, qrGrid.PrintableWidth());
    qrGrid.ColumnHeader.Controls.clear();
    qrGrid.ColumnHeader.FrameBottom = true;
    qrGrid.Detail.Controls.clear();
    qrGrid.Summary.Controls.clear();
    // The grid's font shrinks by the same scale, but never below 1. Example: 10 at scale 1.432
    // gives 7.
    double detailSize = std::max(1.0, RoundHalfEven(fontSize / scale_));
    for (const TgrPrintColumn& pc : columns_) {
        TgrCol* col = grid->Col(pc.DataCol);
        std::string n = std::to_string(pc.DisplayCol);
        // The column's alignment: its own when set, else its field's.
        TAlignment align = col->GetAlignment();
        if (grid->HeadingOn()) {
            TgrReportControl h{rckLabel, "Header" + n, pc.Left, 4, pc.Width, 16, col->GetHeading()};
            h.FontName = fontName;
            h.FontSize = detailSize;
            h.FontStyle = fsBold | fsUnderline;
            h.Alignment = align;
            qrGrid.ColumnHeader.Controls.push_back(h);
        }
        if (pc.Total >= 0) {
            TgrReportControl t{rckLabel, "Total" + n, pc.Left, 4, pc.Width, 16};
            t.FontName = fontName;
            t.FontSize = detailSize;
            t.FontStyle = fsBold;
            t.Alignment = align;
            t.FrameTop = true;
            qrGrid.Summary.Controls.push_back(t);
        }
        // Detail controls are appended in columns_ order; FillDetailBand pairs control i with
        // column i. The heading caption is replaced for each record.
        TgrReportControl d{rckLabel, "Col" + n, pc.Left, 0, pc.Width, rowHeight_, col->GetHeading()};
        TgrDBField* adapter = grid->FieldAdapter(pc.DataCol);
        TgrControlType type = col->ControlType();
        // A column left at ctDefault takes its field's default control type.
        if (adapter && type == ctDefault) type = adapter->DefaultControlType();
        if (adapter && adapter->IsMemo()) d.Kind = rckRichText;
        else if (type == ctCheck || type == ctPicture) {
            // The picture keeps its own size, cut to the control.
            d.Kind = rckImage;
            // The left edge is moved to about 6 pixels before the column's centre, where the
            // 13-pixel check box goes.
            d.Left = pc.Left + Integer(Round(pc.Width / 2.0)) - 6;
            d.Width = pc.Width;
            d.Height = rowHeight_;
        }
        d.FontName = fontName;
        d.FontSize = detailSize;
        d.FontStyle = font->Style();
        d.FontColor = font->Color();
        d.Alignment = align;
        if (d.Kind != rckImage) {
            TColor c = col->Color();
            // A set, positive column colour wins; a read-only column otherwise prints on silver.
            if (Integer(c) > 0 && IsColorSet(c)) d.Color = c;
            else if (col->GetReadOnly()) d.Color = clSilver;
            // wwDefault follows the grid's word wrap.
            d.WordWrap = col->WordWrap() == wwOn || (col->WordWrap() == wwDefault && grid->WordWrap() == wwOn);
        }
        qrGrid.Detail.Controls.push_back(d);
    }
    // qrGridNeedData finds this label by name and rewrites its count.
    TgrReportControl count{rckLabel, "laRecordCount", 20, 44, 300, 16, "0 Records"};
    count.FontSize = 9;
    count.FontStyle = fsBold;
    qrGrid.Summary.Controls.push_back(count);
    TgrReportControl end{rckLabel, "qrEndOfReport", 20, 64, 400, 16, endText_.empty() ? "*** End of Report ***" : endText_};
    end.FontSize = 10;
    end.FontStyle = fsBold;
    qrGrid.Summary.Controls.push_back(end);
    printedRecords_ = 0;
}

void TfmPrintDbGrid::PrintReport() { Run(false); }

void TfmPrintDbGrid::PreviewReport() { Run(true); }

// records_ empties first, so with no dataset, inactive data or no records, qrGridBeforePrint
// refuses to print.
void TfmPrintDbGrid::CollectBookmarks() {
    records_.clear();
    TDataSet* ds = grid_ ? grid_->DataSet() : nullptr;
    if (!ds || !grid_->DataActive() || ds->IsEmpty()) return;
    // The walk keeps the grid from painting, disables the dataset's
    // controls and comes back to the record it started on.
    grid_->WithoutPainting(
        [&] { grid_->ForEachRecord([this, ds](const Variant&) { records_.push_back(ds->GetBookmark()); }); });
}

void TfmPrintDbGrid::Run(bool preview) {
    recordIndex_ = 1;
    printedRecords_ = 0;
    // Each run starts its totals again, so printing twice does not add twice.
    for (TosReportTotal& t : totals_) {
        t.Sum = 0;
        t.Kind = 3;
    }
    CollectBookmarks();
    TDataSet* ds = grid_ ? grid_->DataSet() : nullptr;
    // Without active data nothing prints, but the totals and counters are already reset.
    if (!ds || !grid_->DataActive()) return;
    // The run moves the dataset record by record with its controls
    // disabled; it comes back to its record afterwards, also after an error.
    try {
        grid_->WithoutPainting([&] {
            grid_->KeepDataSetRecord([&](TDataSet*) {
                if (preview) qrGrid.Preview();
                else qrGrid.Print();
            });
        });
    } catch (...) {
        // The index is reset before the error goes on, so the next run starts clean.
        recordIndex_ = 1;
        throw;
    }
    recordIndex_ = 1;
}

// One call per detail row. Example with 3 records: calls 1 to 3 print, call 3 also shows the
// totals, and call 4 answers no more data. The count label is rewritten on every call.
void TfmPrintDbGrid::qrGridNeedData(TObject*, bool& moreData) {
    moreData = false;
    if (!grid_) return;
    // Every collected record prints (the window holds only the visible ones).
    if (recordIndex_ <= records_.size()) {
        moreData = true;
        TDataSet* ds = grid_->DataSet();
        ds->GotoBookmark(records_[recordIndex_ - 1]);
        Variant dataRow = grid_->DataRowOfDataSetRecord();
        bool cancel = false;
        grid_->DoPrintRow(dataRow, cancel);
        // A row the handler cancels gets zero height and is neither counted nor totalled.
        if (cancel) {
            qrGrid.Detail.Height = 0;
        } else {
            FillDetailBand(dataRow);
            ++printedRecords_;
        }
        // Totals appear with the last record, even when that row was cancelled.
        if (recordIndex_ == records_.size() && grid_->PrintTotals()) ShowTotals();
    }
    ++recordIndex_;
    if (TgrReportControl* c = qrGrid.Summary.Find("laRecordCount"))
        c->Caption = std::to_string(printedRecords_) + " Records ";
}

void TfmPrintDbGrid::FillDetailBand(const Variant& dataRow) {
    qrGrid.Detail.Height = rowHeight_;
    TgrReportBand& band = qrGrid.Detail;
    for (std::size_t i = 0; i < columns_.size() && i < band.Controls.size(); ++i) {
        const TgrPrintColumn& pc = columns_[i];
        TgrReportControl& control = band.Controls[i];
        bool cancel = false;
        grid_->DoPrintCell(pc.DataCol, dataRow, cancel);
        // A cancelled cell reads as empty: no text, no picture and no addition to its total.
        Variant value = cancel ? Variant() : grid_->ReadActiveRecordCellValue(pc.DataCol, dataRow);
        // A graphic field's picture travels as a reference, not as text.
        bool reference = !value.IsString() && control.Kind == rckImage && VariantToObject(value);
        std::string text = value.IsEmpty() || value.IsNull() || reference ? std::string() : value.AsString();
        switch (control.Kind) {
            case rckRichText:
                // Memo texts pass through the shared rich-text source.
                RichEdit1.Caption = text;
                // Memo text goes through the shared rich-text control before it reaches the
                // report.
                control.Caption = RichEdit1.Caption;
                break;
            case rckImage: {
                TgrCol* col = grid_->Col(pc.DataCol);
                bool check = col->ControlType() == ctCheck ||
                             (col->ControlType() == ctDefault && grid_->FieldAdapter(pc.DataCol) &&
                              grid_->FieldAdapter(pc.DataCol)->DefaultControlType() == ctCheck);
                control.Picture.reset();
                if (cancel) break;
                // Check boxes share the two pictures made once; other pictures are copies.
                if (check) control.Picture = IsCheckedValue(value) ? checked_ : unchecked_;
                else if (!value.IsString() && VariantToObject(value))
                    control.Picture = PictureCopy(static_cast<TBitmap*>(VariantToObject(value)));
                else control.Picture = ImageListPicture(text);
                break;
            }
            default:
                if (grid_->PrintWithGridFormats()) ApplyGridFormats(control, pc.DataCol, dataRow);
                control.Caption = text;
                if (pc.Total >= 0 && !cancel) AddToTotal(control, totals_[std::size_t(pc.Total)]);
                break;
        }
    }
}

std::shared_ptr<TBitmap> TfmPrintDbGrid::ImageListPicture(const std::string& name) {
    TgrImageListComponent* list = grid_->ImageList();
    if (!list || name.empty()) return nullptr;
    TColor transparent = clNone;
    // The cell's text names the image. The transparent colour the lookup reports is not used.
    return PictureCopy(list->FindImage(name, transparent));
}

std::shared_ptr<TBitmap> TfmPrintDbGrid::PictureCopy(TBitmap* image) {
    if (!image || image->Empty()) return nullptr;
    // A copy: the report keeps its pictures until it is printed, the list
    // or the record may change meanwhile.
    auto copy = std::make_shared<TBitmap>();
    copy->Assign(image);
    return copy;
}

void TfmPrintDbGrid::ApplyGridFormats(TgrReportControl& label, Integer dataCol, const Variant& dataRow) {
    label.Color = grid_->RecordCellColor(dataCol, dataRow);
    // A cell coloured like the grid prints without a background.
    if (label.Color == grid_->Color()) label.Color = clNone;
    label.FontColor = grid_->Font()->Color();
    // A cell whose record cell, record row or column has a font of its own
    // prints in it (at the report's scale).
    TFont* own = grid_->ResolveCellFont(grid_->DisplayColOfData(dataCol), dataRow);
    // The grid's own font means no cell font; the font settings above stay.
    if (own && own != grid_->Font()) {
        label.FontName = own->Name();
        label.FontSize = std::max(1.0, RoundHalfEven(own->Size() / scale_));
        label.FontStyle = own->Style();
        label.FontColor = own->Color();
    }
    // The handler has the last word on background and font style. An unset colour leaves no
    // background, even where the record cell had one, and the style starts at 0. A null info.Font
    // falls back to the local font.
    if (grid_->OnGetDrawInfo) {
        TFont font;
        font.SetColor(grColorNotSet);
        font.SetStyle(0);
        TgrDrawInfo info;
        info.Font = &font;
        info.Color = grColorNotSet;
        info.WordWrap = wwOff;
        grid_->OnGetDrawInfo(grid_, dataCol, dataRow, info);
        label.Color = IsColorSet(info.Color) ? info.Color : clNone;
        TFont* f = info.Font ? info.Font : &font;
        if (IsColorSet(f->Color())) label.FontColor = f->Color();
        label.FontStyle = f->Style();
    }
}

void TfmPrintDbGrid::ShowTotals() {
    for (const TgrPrintColumn& pc : columns_) {
        if (pc.Total < 0) continue;
        const TosReportTotal& total = totals_[std::size_t(pc.Total)];
        TgrReportControl* c = qrGrid.Summary.Find(total.Label);
        if (!c) continue;
        // A total that cannot be formatted keeps its label's previous caption rather than stopping
        // the print.
        try {
            c->Caption = total.Text();
        } catch (const std::exception&) {
        }
    }
}

// ------------------------------------------------------------ grid side

void TgrCustomDBGrid::PreparePrint() {
    printCancelled_ = false;
    std::string title = PrintTitle(), endText;
    TgrPrintMode orientation = PrintOrientation();
    // The handler may cancel, or change the title, end text and orientation; a cancel leaves the
    // print window untouched.
    if (OnPrintGrid) OnPrintGrid(this, printCancelled_, title, endText, orientation);
    if (printCancelled_) return;
    printWindow_ = TfmPrintDbGrid::Shared();
    printWindow_->SetTitle(title);
    printWindow_->SetEndText(endText);
    printWindow_->SetOrientation(orientation);
    printWindow_->BuildReport(this);
}

void TgrCustomDBGrid::PrintGrid() {
    // Printing starts only after a pending edit is posted.
    if (!PostEdit()) return;
    PreparePrint();
    if (!printCancelled_) printWindow_->PrintReport();
}

void TgrCustomDBGrid::PreviewGrid() {
    if (!PostEdit()) return;
    PreparePrint();
    if (!printCancelled_) printWindow_->PreviewReport();
}
