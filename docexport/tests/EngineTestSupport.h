/*
 * Gives the engine tests a logging format and the format tests their shared set-up. TLogEngine
 * overrides the hooks the base engine calls and appends one line per call to Log. When WriteFile
 * is set, it creates a real file in StartDocument and writes and commits it in FinishDocument.
 * TRecordingPrompts is the global prompt service for as long as it exists. WriteIntoMemory and
 * WriteRedTriangle are meant to be called in that order on a format engine.
 */
#pragma once
// A small engine that logs what the base class asks of a format, and a
// prompt service that records message boxes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docexport/deCstDocEng.h"
#include "platform/core/Streams.h"
#include "platform/gui/Prompts.h"

class TLogEngine : public TdeCustomDocumentEngine {
public:
    explicit TLogEngine(TComponent* owner = nullptr) : TdeCustomDocumentEngine(owner) {
        // Dialogs and opening start off so that BeginDoc and EndDoc run without any prompt; tests
        // that need them switch them back on.
        Preferences()->SetShowSetupDialog(false);
        Preferences()->SetOpenAfterCreate(false);
        SetFileExtension("log");
        // Returns a handler bound to one event name; each event then pushes its own name onto Log.
        auto log = [this](const char* what) { return [this, what](TObject*) { Log.push_back(what); }; };
        OnBeforeBeginDoc = log("BeforeBeginDoc");
        OnAfterBeginDoc = log("AfterBeginDoc");
        OnBeforeEndDoc = log("BeforeEndDoc");
        OnAfterEndDoc = log("AfterEndDoc");
        OnBeforeBeginPage = log("BeforeBeginPage");
        OnAfterBeginPage = log("AfterBeginPage");
        OnBeforeEndPage = log("BeforeEndPage");
        OnAfterEndPage = log("AfterEndPage");
    }

    std::vector<std::string> Log;
    // Returned by ExecuteSetupDialog, so setting deModalCancel makes BeginDoc stop after the
    // dialog.
    int SetupAnswer = deModalOk;
    // While false, StartDocument creates and lists no file, so OpenAfterCreate finds nothing to
    // open.
    bool WriteFile = false;
    std::unique_ptr<TReplacingFileStream> Out;

    using TdeCustomDocumentEngine::SetCapabilities;
    using TdeCustomDocumentEngine::SetTextSort;
    using TdeCustomDocumentEngine::SetTextSortTolerance;

    int ExecuteSetupDialog() override {
        Log.push_back("Setup");
        return SetupAnswer;
    }
    void StartDocument() override {
        Log.push_back("StartDocument");
        if (WriteFile) {
            // FileName has its extension stripped, so dir/report plus "log" becomes
            // dir/report.log.
            std::string name = FileName() + "." + FileExtension();
            Out = CreateOutputFile(name);
            // Listing the file lets the engine open it after creation or delete it when creating a
            // later file fails.
            OutputFiles().Add(name);
        }
    }
    void FinishDocument() override {
        Log.push_back("FinishDocument");
        // Exactly 4 bytes are written, which is the size the replacement test expects of a
        // committed file.
        if (Out) Out->WriteBuffer("done", 4);
        CommitOutputFile(Out);
    }
    void StartPage() override { Log.push_back("StartPage " + std::to_string(CurrentPage())); }
    void FinishPage() override { Log.push_back("FinishPage " + std::to_string(CurrentPage())); }
    void RenderText(TdeTextItem* item) override {
        // CurrentBand is read at render time, giving the band numbers that appear in the logs.
        Log.push_back("Text " + item->Lines[0] + " band " + std::to_string(CurrentBand()));
    }
    void RenderLine(const TPen& pen, double x1, double y1, double x2, double y2) override {
        Log.push_back("Line " + std::to_string(int(x1)) + "," + std::to_string(int(y1)) + "-" +
                      std::to_string(int(x2)) + "," + std::to_string(int(y2)) + " w" +
                      std::to_string(pen.Width()));
    }
    void RenderRectangle(const TPen&, const TBrush* brush, double, double, double, double) override {
        Log.push_back(brush ? "FilledRectangle" : "Rectangle");
    }
    bool CheckImageFormat(TdeOutputImageFormat format, std::string& message) override {
        // Only GIF is refused, with a message the caller can show.
        if (format == ifGIF) {
            message = "no GIF here";
            return false;
        }
        return true;
    }

    // Records a plain text item at pixel position (x, y) of the page.
    void Text(const std::string& s, double x = 0, double y = 0) {
        // Each call records a one-line text item on the current page and band through AddItem;
        // nothing is rendered until the page is.
        auto* t = new TdeTextItem;
        t->Lines.Add(s);
        t->X = x;
        t->Y = y;
        AddItem(t);
    }

    // The log entries that start with prefix.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : Log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

class TRecordingPrompts : public TPromptService {
public:
    // The previous service is saved and put back by the destructor, so instances can be nested in
    // scopes.
    TRecordingPrompts() { old_ = SetPromptService(this); }
    ~TRecordingPrompts() override { SetPromptService(old_); }
    PromptAnswer Ask(const PromptRequest& request) override {
        Requests.push_back(request);
        PromptAnswer a;
        // Every request is answered mrOk, whatever its buttons.
        a.Result = mrOk;
        return a;
    }
    std::vector<PromptRequest> Requests;

private:
    TPromptService* old_;
};

// Shared set-up of the engines the format tests write with: output into a
// memory stream, no dialogs, pixels on an 800 x 600 page, Arial in black.
inline void WriteIntoMemory(TdeCustomDocumentEngine& engine, TMemoryStream& out, int margin, int fontSize) {
    // Output goes to the user stream, so no file is created and nothing is listed to open; margin
    // and fontSize vary per format test.
    engine.Preferences()->SetShowSetupDialog(false);
    engine.Preferences()->SetOpenAfterCreate(false);
    engine.Preferences()->SetOutputToUserStream(true);
    engine.SetUserStream(&out);
    engine.SetMeasurementUnit(muPixels);
    engine.Page()->SetPaperSize(Custom);
    engine.Page()->SetWidth(800);
    engine.Page()->SetHeight(600);
    engine.Page()->SetLeftMargin(margin);
    engine.Page()->SetRightMargin(margin);
    engine.Page()->SetTopMargin(margin);
    engine.Page()->SetBottomMargin(margin);
    engine.Font()->SetName("Arial");
    engine.Font()->SetSize(fontSize);
    engine.Font()->SetColor(clBlack);
}

// A one-page document of a red filled triangle (100, 100), (300, 100),
// (200, 200) in pixels, shapes rendered; `before` places more on the page.
inline void WriteRedTriangle(TdeCustomDocumentEngine& engine, const std::function<void()>& before = {}) {
    // All item kinds are rendered, so the polygon is drawn; before runs after BeginDoc, so
    // whatever it places lands on the same page.
    engine.SetItemsToRender(deAllItems);
    engine.BeginDoc();
    if (before) before();
    engine.Brush()->SetColor(clRed);
    engine.Polygon({{100, 100}, {300, 100}, {200, 200}}, true);
    engine.EndDoc();
}
