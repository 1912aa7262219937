/*
 * Runs the open, save and colour dialogs by filling a PromptRequest from the component's fields
 * and asking the prompt service. An accepted answer is copied back into the same fields; a refused
 * one leaves them as they were.
 */
#include "platform/gui/Dialogs.h"

#include "platform/core/FileUtils.h"
#include "platform/gui/Prompts.h"

bool TOpenDialog::Execute() {
    PromptRequest r;
    r.Kind = IsSave() ? PromptKind::SaveFile : PromptKind::OpenFile;
    r.Caption = !Title.empty() ? Title : (IsSave() ? "Save As" : "Open");
    r.Text = r.Caption;
    r.Value = FileName;
    r.Filter = Filter;
    r.FilterIndex = FilterIndex;
    r.InitialDir = InitialDir;
    r.DefaultExt = DefaultExt;
    r.MultiSelect = (Options & ofAllowMultiSelect) != 0;
    r.ConfirmOverwrite = (Options & ofOverwritePrompt) != 0;
    PromptAnswer a = PromptService().Ask(r);
    // A confirmed answer that carries neither a name nor a file list counts as cancelled, and
    // every field keeps its old value.
    if (!a.Accepted() || (a.Value.empty() && a.Files.empty())) return false;
    auto withExt = [this](std::string name) {
        if (!DefaultExt.empty() && ExtractFileExt(name).empty()) {
            // A dot is added only when DefaultExt lacks one, so "txt" and ".txt" both turn "notes"
            // into "notes.txt"; "notes.md" is left alone.
            name += DefaultExt[0] == '.' ? DefaultExt : "." + DefaultExt;
        }
        return name;
    };
    Files.Clear();
    // A single choice comes back only in Value; making it the one entry lets FileName always come
    // from Files[0].
    if (a.Files.empty()) a.Files.push_back(a.Value);
    for (const auto& f : a.Files) Files.Add(withExt(f));
    FileName = Files[0];
    if (a.FilterIndex > 0) FilterIndex = a.FilterIndex;
    return true;
}

bool TColorDialog::Execute() {
    PromptRequest r;
    r.Kind = PromptKind::Color;
    r.Caption = !Title.empty() ? Title : "Color";
    r.Text = r.Caption;
    r.Color = Color;
    const PromptAnswer a = PromptService().Ask(r);
    if (!a.Accepted()) return false;
    Color = a.Color;
    return true;
}
