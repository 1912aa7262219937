/*
 * Builds a report preview window in code and wires it to a page renderer. Each command is a
 * TPreviewAction registered by name in actions_. Tool buttons and menu items are made from these
 * entries afterwards, and all route clicks through TPreviewAction::Run, which honours the action's
 * Enabled flag. Most handlers are wrapped so that UpdateActions runs after them, setting
 * navigation for the current page and print/save for the report system's options. The renderer's
 * page and zoom callbacks refresh the edits and labels. The keyboard handlers page and scroll
 * through the scroll box, and Start renders the given file or stream.
 */
#include "report/PreviewForm.h"

#include <algorithm>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "platform/core/FileUtils.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "report/ReportSystem.h"
#include "report/SetupForm.h"

namespace {

// The tool-bar picture drawn here when the desktop's icon theme has none:
// simple dark strokes on a 16-pixel square.
QIcon BuiltInIcon(const std::string& name) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x30, 0x30, 0x30), paper(Qt::white), accent(0x2A, 0x6E, 0xBB);
    p.setPen(QPen(ink, 1.2));
    // tip and base are x coordinates: the triangle spans y 3 to 13 with its point at y 8. So
    // go-first, with tip 5 and base 12, points left toward its bar.
    auto triangle = [&](double tip, double base) {  // pointing right when tip > base
        QPainterPath path;
        path.moveTo(base, 3);
        path.lineTo(tip, 8);
        path.lineTo(base, 13);
        path.closeSubpath();
        p.fillPath(path, accent);
    };
    auto sheet = [&](const QRectF& r) {
        p.setBrush(paper);
        p.drawRect(r);
        p.setBrush(Qt::NoBrush);
    };
    // Either flag draws the horizontal bar; plus adds the vertical one to make a cross.
    auto lens = [&](bool plus, bool minus) {
        p.setPen(QPen(ink, 1.5));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        p.setPen(QPen(accent, 1.6));
        if (plus || minus) p.drawLine(QPointF(4, 6), QPointF(8, 6));
        if (plus) p.drawLine(QPointF(6, 4), QPointF(6, 8));
    };
    if (name == "document-open") {
        p.setBrush(QColor(0xE8, 0xC0, 0x5A));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 3, 5, 1.5));
    } else if (name == "document-save-as") {
        p.setBrush(accent);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        sheet(QRectF(4, 2, 8, 5));
        p.fillRect(QRectF(5, 10, 6, 4.5), paper);
    } else if (name == "document-print") {
        sheet(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0x90, 0x90, 0x90));
        p.drawRect(QRectF(1.5, 6.5, 13, 5.5));
        sheet(QRectF(4.5, 10, 7, 4.5));
    } else if (name == "go-first") {
        p.fillRect(QRectF(3, 3, 2, 10), accent);
        triangle(5, 12);
    } else if (name == "go-previous") {
        triangle(3.5, 11);
    } else if (name == "go-next") {
        triangle(12.5, 5);
    } else if (name == "go-last") {
        triangle(11, 4);
        p.fillRect(QRectF(11, 3, 2, 10), accent);
    } else if (name == "zoom-in") {
        lens(true, false);
    } else if (name == "zoom-out") {
        lens(false, true);
    } else if (name == "zoom-fit-width") {
        sheet(QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(accent, 1.5));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        p.drawLine(QPointF(4, 8), QPointF(6, 6));
        p.drawLine(QPointF(4, 8), QPointF(6, 10));
        p.drawLine(QPointF(12, 8), QPointF(10, 6));
        p.drawLine(QPointF(12, 8), QPointF(10, 10));
    } else if (name == "zoom-fit-best") {
        sheet(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(accent, 1.5));
        p.drawRect(QRectF(5.5, 3.5, 5, 9));
    } else if (name == "application-exit") {
        p.setPen(QPen(QColor(0xB0, 0x30, 0x30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else {
        // Names with no drawing here, such as help-about and go-jump, get a plain sheet.
        sheet(QRectF(3.5, 1.5, 9, 13));
    }
    // The painter must be finished before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

// The icon of the desktop's theme for the action, else the built-in one.
QIcon PreviewIcon(const std::string& name) {
    // The plain name is tried before its "-symbolic" variant. An icon counts only if it is
    // non-null and lists at least one size; otherwise the drawn fallback is used.
    for (const std::string& themed : {name, name + "-symbolic"}) {
        QIcon icon = QIcon::fromTheme(QString::fromStdString(themed));
        if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
    }
    return BuiltInIcon(name);
}

}  // namespace

// Keeps the button and every menu item made for this action in step with the flag.
void TPreviewAction::SetEnabled(bool e) {
    Enabled = e;
    if (Button) Button->SetEnabled(e);
    for (TMenuItem* i : Items) i->SetEnabled(e);
}

void TPreviewAction::Run() {
    // A disabled action, or one with no handler such as About, does nothing, so buttons, menu
    // items and keys all obey the same state.
    if (Enabled && Execute) Execute();
}

TVizePreviewForm::TVizePreviewForm(TComponent* owner) : TForm(owner) {
    SetName("VizePreviewForm");
    SetCaption("Report Preview");
    SetBounds(0, 0, 615, 450);
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
    Font()->SetName("Arial");
    Font()->SetHeight(-13);

    // Wraps a handler so UpdateActions runs after it. Exit and About are registered without the
    // wrapper.
    auto after = [this](std::function<void()> f) {
        return [this, f] {
            f();
            UpdateActions();
        };
    };
    AddAction("Print", "&Print", "Print report", "Ctrl+P", "document-print", after([this] { PrintReport(); }));
    AddAction("Save", "&Save As", "Save report", "Ctrl+S", "document-save-as", after([this] { SaveReport(); }));
    AddAction("Exit", "E&xit", "Exit viewer", "", "application-exit", [this] { Close(); });
    AddAction("Open", "&Open", "Open another report", "Ctrl+O", "document-open", after([this] {
                  if (OpenDialog->Execute()) OpenFile(OpenDialog->FileName);
              }));
    AddAction("First", "&First", "Move to first page", "Ctrl+Home", "go-first", after([this] { preview_->RenderPage(1); }));
    AddAction("Next", "&Next", "Move to next page", "Ctrl+PgDn", "go-next", after([this] { preview_->NextPage(); }));
    AddAction("Previous", "&Previous", "Move to previous page", "Ctrl+PgUp", "go-previous",
              after([this] { preview_->PreviousPage(); }));
    AddAction("Last", "&Last", "Move to last page", "Ctrl+End", "go-last",
              after([this] { preview_->RenderPage(preview_->GetPageCount()); }));
    AddAction("ZoomIn", "Zoom &In", "Zoom In (+)", "", "zoom-in", after([this] { preview_->ZoomIn(); }));
    AddAction("ZoomOut", "Zoom &Out", "Zoom Out (-)", "", "zoom-out", after([this] { preview_->ZoomOut(); }));
    AddAction("FitWidth", "Fit to Page &Width", "Zoom to fit page width", "Ctrl+W", "zoom-fit-width",
              after([this] { preview_->SetZoomFactor(preview_->ZoomPageWidthFactor()); }));
    AddAction("FitPage", "Fit to &Page", "Zoom to fit page", "Ctrl+F", "zoom-fit-best",
              after([this] { preview_->SetZoomFactor(preview_->ZoomPageFactor()); }));
    AddAction("About", "&About", "Displays about box", "", "help-about", nullptr);
    AddAction("GoToPage", "&Go to Page #", "Go to specified page", "Ctrl+G", "go-jump", after([this] { GoToPage(); }));

    ToolBar = new TPanel(this);
    ToolBar->SetName("ToolBar");
    ToolBar->SetParent(this);
    ToolBar->SetCaption("");
    ToolBar->SetAlign(alTop);
    ToolBar->SetHeight(26);
    ToolBar->SetShowHint(true);
    // x is the running left edge: a button adds 23, a panel or edit its width, and 8 more
    // separates groups.
    int x = 2;
    auto panel = [&](const std::string& name, const std::string& caption, int width) {
        auto* p = new TPanel(this);
        p->SetName(name);
        p->SetParent(ToolBar);
        p->SetBevelOuter(bvNone);
        p->SetCaption(caption);
        p->SetBounds(x, 2, width, 22);
        x += width;
        return p;
    };
    auto edit = [&](const std::string& name, const std::string& text, int width) {
        auto* e = new TEdit(this);
        e->SetName(name);
        e->SetParent(ToolBar);
        e->SetText(text);
        e->SetBounds(x, 2, width, 22);
        x += width;
        return e;
    };
    AddButton("Open", x);
    AddButton("Save", x);
    AddButton("Print", x);
    x += 8;
    AddButton("First", x);
    AddButton("Previous", x);
    AddButton("Next", x);
    AddButton("Last", x);
    PageLabel = panel("PageLabel", "Page", 34);
    PageEdit = edit("PageEdit", "1", 40);
    // The caption here only gives the starting width; PageChanged rewrites it and refits the
    // label.
    PageCountLabel = panel("PageCountLabel", "of 3000", 50);
    x += 8;
    AddButton("ZoomIn", x);
    AddButton("ZoomOut", x);
    AddButton("FitWidth", x);
    AddButton("FitPage", x);
    ZoomLabel = panel("ZoomLabel", "Zoom", 36);
    ZoomEdit = edit("ZoomEdit", "100.0", 44);
    PercentLabel = panel("PercentLabel", "%", 14);
    x += 8;
    AddButton("Exit", x);

    StatusBar = new TPanel(this);
    StatusBar->SetName("StatusBar");
    StatusBar->SetParent(this);
    StatusBar->SetAlign(alBottom);
    StatusBar->SetHeight(19);
    StatusBar->SetAlignment(taLeftJustify);
    StatusBar->SetCaption("");

    ScrollBox = new TScrollBox(this);
    ScrollBox->SetName("ScrollBox");
    ScrollBox->SetParent(this);
    ScrollBox->SetAlign(alClient);

    PopupMenu = new TPopupMenu(this);
    // An action can own several menu items, here in the popup and the Zoom menu. All of them are
    // tracked for enabling.
    AddItem(PopupMenu->Items(), "ZoomIn");
    AddItem(PopupMenu->Items(), "ZoomOut");
    ScrollBox->SetPopupMenu(PopupMenu);
    MainMenu = new TMainMenu(this);
    auto menu = [this](const std::string& caption) {
        auto* m = new TMenuItem(this);
        m->SetCaption(caption);
        MainMenu->Items()->Add(m);
        return m;
    };
    auto line = [this](TMenuItem* m) {
        auto* i = new TMenuItem(this);
        i->SetCaption("-");
        m->Add(i);
    };
    FileMenu = menu("&File");
    for (const char* a : {"Open", "Save", "Print"}) AddItem(FileMenu, a);
    line(FileMenu);
    AddItem(FileMenu, "Exit");
    PageMenu = menu("&Page");
    for (const char* a : {"First", "Previous", "Next", "Last"}) AddItem(PageMenu, a);
    line(PageMenu);
    AddItem(PageMenu, "GoToPage");
    ZoomMenu = menu("&Zoom");
    AddItem(ZoomMenu, "ZoomIn");
    AddItem(ZoomMenu, "ZoomOut");
    line(ZoomMenu);
    AddItem(ZoomMenu, "FitPage");
    AddItem(ZoomMenu, "FitWidth");
    SetMenu(MainMenu);

    OpenDialog = new TOpenDialog(this);
    OpenDialog->Title = "Open File";
    OpenDialog->Filter = "Vize Snapshot Files (*.vsf)|*.vsf|All Files|*.*";
    OpenDialog->DefaultExt = "vsf";
    SaveDialog = new TSaveDialog(this);
    SaveDialog->Title = "Save File";
    SaveDialog->Options |= ofOverwritePrompt;
    // Once enabled, it switches itself off at its first tick, 100 ms later.
    Timer = new TTimer(this);
    Timer->SetInterval(100);
    Timer->OnTimer = [this](TObject*) { Timer->SetEnabled(false); };

    // Created without an owner, so only preview_ decides when it goes. The destructor resets it
    // before the scroll box it draws into is destroyed.
    preview_ = std::make_unique<TVzRenderPreview>(nullptr);
    preview_->SetShadowDepth(2);
    preview_->MarginPercent = 5;
    preview_->ScrollBox = ScrollBox;
    preview_->OnZoomChange = [this](TObject*) { ZoomChanged(); };
    preview_->OnPageChange = [this](TObject*) { PageChanged(); };
    printer_ = std::make_unique<TVzRenderPrinter>(nullptr);

    // With key preview on, these handlers see keys typed in the page and zoom edits too. Setting
    // key to 0 keeps a key from reaching the edit.
    OnKeyPress = [this](TObject*, char& key) { FormKeyPress(key); };
    OnKeyDown = [this](TObject*, Word16& key, TShiftState shift) { FormKeyDown(key, shift); };
    PageEdit->OnKeyPress = [this](TObject*, char& key) { PageEditKeyPress(key); };
    PageEdit->OnExit = [this](TObject*) { PageEditExit(); };
    ZoomEdit->OnKeyPress = [this](TObject*, char& key) { ZoomEditKeyPress(key); };
    ZoomEdit->OnExit = [this](TObject*) { ZoomEditExit(); };
    OnClose = [this](TObject*, TCloseAction&) { Closed = true; };
    DoCreate();
}

TVizePreviewForm::~TVizePreviewForm() {
    // Hiding the window takes the focus from a field, whose leave handler
    // would show its page through the renderer about to go.
    PageEdit->OnExit = nullptr;
    ZoomEdit->OnExit = nullptr;
    // The renderer's image lives in the scroll box; the renderer goes first.
    preview_.reset();
    printer_.reset();
}

TPreviewAction& TVizePreviewForm::AddAction(const std::string& name, const std::string& caption,
                                            const std::string& hint, const std::string& shortCut,
                                            const std::string& icon, std::function<void()> run) {
    // operator[] creates the entry on first use. Registering a name again overwrites its texts and
    // handler but keeps the button and items already attached.
    TPreviewAction& a = actions_[name];
    a.Caption = caption;
    a.Hint = hint;
    a.ShortCut = shortCut;
    a.IconName = icon;
    a.Execute = std::move(run);
    return a;
}

TSpeedButton* TVizePreviewForm::AddButton(const std::string& name, int& x) {
    // at() throws for a name never given to AddAction, so an action must be registered before its
    // buttons and items.
    TPreviewAction& a = actions_.at(name);
    auto* b = new TSpeedButton(this);
    b->SetName(name + "Button");
    b->SetParent(ToolBar);
    b->SetFlat(true);
    b->SetBounds(x, 1, 23, 23);
    b->SetHint(a.Hint);
    b->SetCaption("");
    // Icon, icon size and accessible name are set only when the widget is a QToolButton; the
    // caption stays empty either way.
    if (auto* tool = qobject_cast<QToolButton*>(b->Widget())) {
        tool->setIcon(PreviewIcon(a.IconName));
        tool->setIconSize(QSize(16, 16));
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
        tool->setAccessibleName(QString::fromStdString(StripHotkey(a.Caption)));
    }
    // The handler holds a reference to the map entry, which must stay at its address for as long
    // as the button lives.
    b->OnClick = [&a](TObject*) { a.Run(); };
    a.Button = b;
    x += 23;
    return b;
}

// Caption and shortcut come from the action, and the item joins the action's Items so SetEnabled
// reaches it.
TMenuItem* TVizePreviewForm::AddItem(TMenuItem* menu, const std::string& action) {
    TPreviewAction& a = actions_.at(action);
    auto* i = new TMenuItem(this);
    i->SetCaption(a.Caption);
    i->SetShortCut(a.ShortCut);
    i->OnClick = [&a](TObject*) { a.Run(); };
    menu->Add(i);
    a.Items.push_back(i);
    return i;
}

void TVizePreviewForm::Start() {
    // With a file name, the renderer drops any earlier stream and opens the file itself, so the
    // stream is marked as owned. Otherwise the caller's InputStream is rendered and OwnsStream is
    // left unchanged.
    if (!InputFileName.empty()) {
        preview_->ReportFileName = InputFileName;
        preview_->FreeInputStream();
        preview_->Render(nullptr);
        OwnsStream = true;
    } else {
        preview_->Render(InputStream);
    }
    // The report system's hook receives the renderer after its first render.
    if (ReportSystem && ReportSystem->OnPreviewShow) ReportSystem->OnPreviewShow(preview_.get());
    UpdateActions();
}

void TVizePreviewForm::OpenFile(const std::string& name) {
    preview_->OpenFile(name);
    OwnsStream = true;
    SetCaption(Application->Title() + " - [ " + ExtractFileName(name) + " ]");
}

void TVizePreviewForm::UpdateActions() {
    int page = preview_->CurrentPage(), count = preview_->GetPageCount();
    // On page 1 of 5, First and Previous are off and Next and Last are on; a one-page report turns
    // all four off. Print and Save are off when no report system is set.
    actions_.at("First").SetEnabled(page > 1);
    actions_.at("Previous").SetEnabled(page > 1);
    actions_.at("Next").SetEnabled(page < count);
    actions_.at("Last").SetEnabled(page < count);
    actions_.at("Print").SetEnabled(ReportSystem && ReportSystem->HasOption(soAllowPrintFromPreview));
    actions_.at("Save").SetEnabled(ReportSystem && ReportSystem->HasOption(soAllowSaveFromPreview));
}

void TVizePreviewForm::DoAfterPrint() {
    if (AfterPrint) AfterPrint(printer_.get());
}

void TVizePreviewForm::PageChanged() {
    int page = preview_->CurrentPage(), count = preview_->GetPageCount();
    PageEdit->SetText(std::to_string(page));
    PageCountLabel->SetCaption(Trans("of") + " " + std::to_string(count));
    // Fits the label to its new text plus 8 pixels, since page counts differ in digits.
    PageCountLabel->SetWidth(PageCountLabel->Canvas()->TextWidth(PageCountLabel->Caption()) + 8);
    StatusBar->SetCaption(Trans("Page") + " " + std::to_string(page) + " " + Trans("of") + " " +
                          std::to_string(count));
}

void TVizePreviewForm::ZoomChanged() {
    ZoomEdit->SetText(Format("%.1f", {preview_->ZoomFactor()}));
    // Before the first render there is no image, so only the edit is updated.
    if (preview_->Image()) preview_->RedrawPage();
}

void TVizePreviewForm::GoToPage() {
    std::string value = std::to_string(preview_->CurrentPage());
    if (!InputQuery(Trans("Go to Page"), Trans("Enter page to move to:"), value)) return;
    Integer n;
    // Only a whole, non-negative number other than the current page renders. A cancelled dialog or
    // other text leaves the page as it was.
    if (TryStrToInt(Trim(value), n) && n >= 0 && n != preview_->CurrentPage()) preview_->RenderPage(n);
}

void TVizePreviewForm::SaveReport() {
    if (!ReportSystem || !ReportSystem->HasOption(soAllowSaveFromPreview)) return;
    std::string filter = Trans("Vize Snapshot Files (*.vsf)|*.vsf");
    // Renderer filters, when any, follow the snapshot filter.
    std::string extra = BuildRendererFilter();
    if (!extra.empty()) filter += "|" + extra;
    SaveDialog->Filter = filter;
    if (!SaveDialog->Execute()) return;
    TStream* stream = preview_->InputStream();
    if (!stream) return;
    TWaitCursor wait;
    Int64 position = stream->Position();
    // From here on, every exit, exceptions included, puts the stream back where the renderer had
    // it. This matters because the copy and the renderers read the stream from the start.
    struct Restore {
        TStream* s;
        Int64 p;
        ~Restore() { s->SetPosition(p); }
    } restore{stream, position};
    stream->SetPosition(0);
    std::vector<std::pair<std::string, TVPRender*>> renderers;
    ListRendererNames(renderers);
    // The format the name's extension says, or the filter chosen.
    std::vector<std::string> patterns{"*.vsf"};
    // patterns[0] is the snapshot and patterns[k] the extension of renderer k-1, so choice.Format
    // indexes this list. FilterIndex counts from 1, hence the minus one.
    for (const auto& entry : renderers) patterns.push_back(entry.second->GetFileExtension());
    const TReportFileChoice choice =
        ChooseReportFile(SaveDialog->FileName, std::max(0, SaveDialog->FilterIndex - 1), patterns);
    const int entry = std::max(0, choice.Format);
    // Format 0 copies the raw stream as a snapshot, and Commit runs only after the copy.
    // Otherwise, for example with Format 2, renderers[1] writes the file.
    if (entry == 0) {
        TReplacingFileStream out(choice.FileName);
        out.CopyFrom(*stream, 0);
        out.Commit();
        return;
    }
    renderers[size_t(entry - 1)].second->RenderToFile(stream, choice.FileName);
}

void TVizePreviewForm::PrintReport() {
    if (!ReportSystem || !ReportSystem->HasOption(soAllowPrintFromPreview)) return;
    TStream* stream = preview_->InputStream();
    if (!stream) return;
    // Stored so the setup form can offer a page range.
    printer_->StoredPageCount = preview_->GetPageCount();
    if (ReportSystem->HasSetup(ssAllowPreviewSetup)) {
        TVPSetupForm setup(nullptr);
        setup.SetCaption(ReportSystem->TitleSetup);
        setup.ReportSystem = ReportSystem;
        setup.PrintRangeMode = true;
        setup.PrinterRenderer = printer_.get();
        bool ok = setup.ShowModal() == mrOk;
        printer_->UseOwnSettings = true;
        if (!ok) return;
    }
    TWaitCursor wait;
    Int64 position = stream->Position();
    int times = 1;
    // When the printer can make at most one copy itself, copies come from repeated rendering:
    // Copies 3 gives three passes with Copies set to 1.
    if (printer_->GetMaxCopies() <= 1 && printer_->Copies > 1) {
        times = printer_->Copies;
        printer_->Copies = 1;
    }
    for (int i = 0; i < times; ++i) {
        // Each pass rewinds the stream, and afterwards it returns to the renderer's position.
        stream->SetPosition(0);
        printer_->Render(stream);
    }
    stream->SetPosition(position);
    DoAfterPrint();
}

void TVizePreviewForm::FormKeyPress(char& key) {
    // Esc or a lowercase x closes the form, even while an edit has focus.
    if (key == 27 || key == 'x') {
        key = 0;
        Close();
        return;
    }
    static const std::string allowed = "eEbBwWfFnNpP+-.\r\b0123456789";
    // Keys outside this list are swallowed, so the edits never receive other letters.
    if (allowed.find(key) == std::string::npos) {
        key = 0;
        return;
    }
    bool handled = true;
    int page = preview_->CurrentPage(), count = preview_->GetPageCount();
    switch (key) {
        case '+': actions_.at("ZoomIn").Run(); break;
        case '-': actions_.at("ZoomOut").Run(); break;
        case 'B': case 'b': preview_->RenderPage(1); break;
        case 'E': case 'e': preview_->RenderPage(count); break;
        case 'F': case 'f': preview_->SetZoomFactor(preview_->ZoomPageFactor()); break;
        case 'W': case 'w': preview_->SetZoomFactor(preview_->ZoomPageWidthFactor()); break;
        case 'N': case 'n': if (page < count) preview_->NextPage(); break;
        case 'P': case 'p': if (page > 1) preview_->PreviousPage(); break;
        // Digits, '.', Enter and Backspace are left for the focused edit.
        default: handled = false; break;
    }
    if (handled) {
        key = 0;
        UpdateActions();
        // Selecting both edits' text lets the next typed value replace it.
        PageEdit->SelectAll();
        ZoomEdit->SelectAll();
    }
}

void TVizePreviewForm::ScrollTo(int vertical) {
    if (auto* a = qobject_cast<QScrollArea*>(ScrollBox->Widget())) a->verticalScrollBar()->setValue(vertical);
}

void TVizePreviewForm::FormKeyDown(Word16& key, TShiftState shift) {
    TShiftState ctrl{ssCtrl};
    auto* area = qobject_cast<QScrollArea*>(ScrollBox->Widget());
    if (!area) return;
    QScrollBar* v = area->verticalScrollBar();
    QScrollBar* h = area->horizontalScrollBar();
    // Horizontal scrolling needs Ctrl for one step or Ctrl+Shift for one view width. With other
    // modifiers the key passes on untouched.
    if (key == VK_LEFT || key == VK_RIGHT) {
        int sign = key == VK_LEFT ? -1 : 1;
        if (shift == ctrl) h->setValue(h->value() + sign * h->singleStep());
        else if (shift == TShiftState{ssCtrl, ssShift}) h->setValue(h->value() + sign * ScrollBox->Width());
        else return;
        key = 0;
        return;
    }
    // The vertical keys act only unmodified or with Ctrl.
    if (!(shift.Empty() || shift == ctrl)) return;
    int page = preview_->CurrentPage(), count = preview_->GetPageCount();
    switch (key) {
        case VK_PRIOR:
        case VK_UP: {
            int step = key == VK_PRIOR ? ScrollBox->Height() : v->singleStep();
            // Scrolling up at the top moves to the previous page and shows its bottom. Scrolling
            // down at the bottom moves to the next page and shows its top, and on the last page
            // does nothing.
            if (v->value() == v->minimum() && page > 1) {
                preview_->RenderPage(page - 1);
                ScrollTo(v->maximum());
            } else {
                v->setValue(v->value() - step);
            }
            break;
        }
        case VK_NEXT:
        case VK_DOWN: {
            int step = key == VK_NEXT ? ScrollBox->Height() : v->singleStep();
            if (v->value() == v->maximum()) {
                if (page < count) {
                    preview_->RenderPage(page + 1);
                    ScrollTo(v->minimum());
                }
            } else {
                v->setValue(v->value() + step);
            }
            break;
        }
        case VK_HOME: v->setValue(v->minimum()); break;
        case VK_END: v->setValue(v->maximum()); break;
        default: return;
    }
    // A handled key is cleared so the focused control does not act on it as well.
    key = 0;
    UpdateActions();
}

void TVizePreviewForm::ShowTypedPage() {
    Integer n;
    // Text that is not a whole number, or that names the current page, is ignored.
    if (TryStrToInt(Trim(PageEdit->Text()), n) && n != preview_->CurrentPage()) {
        preview_->RenderPage(n);
        UpdateActions();
    }
}

void TVizePreviewForm::PageEditKeyPress(char& key) {
    // Page numbers are whole, so the '.' that FormKeyPress lets through is refused here.
    if (key == '.') {
        key = 0;
    } else if (key == '\r') {
        key = 0;
        ShowTypedPage();
        PageEdit->SelectAll();
    }
}

void TVizePreviewForm::PageEditExit() { ShowTypedPage(); }

void TVizePreviewForm::ZoomEditKeyPress(char& key) {
    std::string text = ZoomEdit->Text();
    size_t dot = text.find('.');
    // Limits the zoom to one decimal. Once the text holds a dot followed by anything, a digit
    // typed with nothing selected is refused, so "100." accepts '5' but "100.0" does not. A
    // selection lifts the limit.
    if (key >= '0' && key <= '9' && ZoomEdit->SelLength() == 0 && dot != std::string::npos &&
        dot + 1 != text.size()) {
        key = 0;
    } else if (key == '\r') {
        key = 0;
        ZoomEditExit();
        ZoomEdit->SelectAll();
    }
}

void TVizePreviewForm::ZoomEditExit() {
    double z;
    // A changed zoom goes to the renderer, whose zoom callback then rewrites the edit with one
    // decimal.
    if (TryStrToFloat(Trim(ZoomEdit->Text()), z) && z != preview_->ZoomFactor()) preview_->SetZoomFactor(z);
}
