/*
 * Keeps menu items as a tree of TMenuItem objects and mirrors that tree into Qt on demand. Action
 * builds an item's QAction, plus a recursively filled submenu for items with children, and Sync
 * copies caption, shortcut text and flags onto the action after every setter. Parent and child
 * pointers are kept in step: Insert detaches an item from its old parent, and a destroyed item
 * leaves its parent and frees any children that have no owner. Shortcut texts are parsed into a
 * key and shift state, and TMainMenu::IsShortCut runs them by walking the tree instead of going
 * through Qt.
 */
#include "platform/gui/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <cctype>

#include "platform/gui/Controls.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Leaving the parent first keeps its list free of this pointer. Each child's parent_ is cleared
// before deletion so its destructor does not call Remove on this item; children that have an owner
// are left to that owner.
TMenuItem::~TMenuItem() {
    if (parent_) parent_->Remove(this);
    for (TMenuItem* i : std::vector<TMenuItem*>(items_)) {
        i->parent_ = nullptr;
        if (!i->Owner()) delete i;
    }
    delete submenu_;
    delete action_;
}

void TMenuItem::SetCaption(const std::string& c) {
    caption_ = c;
    Sync();
}

void TMenuItem::SetChecked(bool c) {
    // Checking a radio item unchecks the other radio siblings with the same GroupIndex; unchecking
    // touches no sibling.
    if (c && radioItem_ && parent_) {
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) {
                sibling->checked_ = false;
                sibling->Sync();
            }
    }
    checked_ = c;
    Sync();
}

void TMenuItem::SetEnabled(bool e) {
    enabled_ = e;
    Sync();
}

void TMenuItem::SetVisible(bool v) {
    visible_ = v;
    Sync();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    // Inserting an item that already has a parent moves it. The index is clamped after that
    // removal, so Insert(99, item) on three items appends at position 3.
    if (item->parent_) item->parent_->Remove(item);
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

void TMenuItem::Delete(int index) {
    // at throws for a bad index before the list changes; the item is then deleted even if it has
    // an owner.
    TMenuItem* item = items_.at(std::size_t(index));
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
    delete item;
}

void TMenuItem::Remove(TMenuItem* item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    if (item) item->parent_ = nullptr;
}

void TMenuItem::Clear() {
    while (!items_.empty()) Delete(Count() - 1);
}

int TMenuItem::IndexOf(TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

void TMenuItem::Click() {
    if (!enabled_) return;
    // The toggle comes first so OnClick sees the new checked state.
    if (autoCheck_) SetChecked(!checked_);
    if (OnClick) OnClick(this);
}

bool TextToShortCut(const std::string& text, Word16& key, TShiftState& shift) {
    static const std::pair<const char*, Word16> names[] = {
        {"BKSP", VK_BACK}, {"TAB", VK_TAB}, {"ENTER", VK_RETURN}, {"ESC", VK_ESCAPE}, {"SPACE", VK_SPACE},
        {"PGUP", VK_PRIOR}, {"PGDN", VK_NEXT}, {"END", VK_END}, {"HOME", VK_HOME}, {"LEFT", VK_LEFT},
        {"UP", VK_UP}, {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN}, {"INS", VK_INSERT}, {"DEL", VK_DELETE}};
    // Tokens before each '+' are modifiers, matched in any case. The loop stops at the last '+' or
    // at one with nothing after it, so "Ctrl+P" gives ssCtrl and key 'P'.
    shift = TShiftState();
    std::string rest = text;
    for (;;) {
        size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        std::string mod = rest.substr(0, plus);
        for (char& c : mod) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (mod == "CTRL") shift.Include(ssCtrl);
        else if (mod == "SHIFT") shift.Include(ssShift);
        else if (mod == "ALT") shift.Include(ssAlt);
        else return false;
        rest = rest.substr(plus + 1);
    }
    std::string name = rest;
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A single letter or digit is its own key code in upper case, so "ctrl+p" gives the same key
    // as "Ctrl+P".
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        key = Word16(name[0]);
        return true;
    }
    // F1 to F12 map onto consecutive codes from VK_F1: "F5" gives VK_F1 + 4 and "F13" is refused.
    // A lone "F" was already taken as a letter above.
    if (name.size() >= 2 && name[0] == 'F' && std::all_of(name.begin() + 1, name.end(), ::isdigit)) {
        int n = std::stoi(name.substr(1));
        if (n < 1 || n > 12) return false;
        key = Word16(VK_F1 + n - 1);
        return true;
    }
    for (const auto& [n, k] : names)
        if (name == n) {
            key = k;
            return true;
        }
    return false;
}

void TMenuItem::SetShortCut(const std::string& s) {
    shortCut_ = s;
    // The text is kept even when it does not parse. A key of 0 means no shortcut, and
    // MatchesShortCut never matches it.
    shortCutKey_ = 0;
    Word16 key;
    TShiftState shift;
    if (!s.empty() && TextToShortCut(s, key, shift)) {
        shortCutKey_ = key;
        shortCutShift_ = shift;
    }
    Sync();
}

bool TMenuItem::MatchesShortCut(Word16 key, TShiftState shift) const {
    TShiftState keys;
    // Only Ctrl, Shift and Alt take part, and they must match exactly, so Ctrl+Shift+P does not
    // run a Ctrl+P item.
    for (TShiftStateItem i : {ssCtrl, ssShift, ssAlt})
        if (shift.Contains(i)) keys.Include(i);
    return shortCutKey_ != 0 && key == shortCutKey_ && keys == shortCutShift_;
}

void TMenuItem::Sync() {
    if (!action_) return;
    // The text after a tab is shown as the shortcut; the key itself goes
    // through the form, so Qt is not told about it.
    std::string text = IsLine() ? std::string() : caption_;
    if (shortCutKey_ != 0 && !IsLine()) text += "\t" + shortCut_;
    action_->setText(QString::fromStdString(text));
    action_->setSeparator(IsLine());
    // Any of the three flags makes the action checkable, so an unchecked auto-check or radio item
    // is checkable too.
    action_->setCheckable(checked_ || autoCheck_ || radioItem_);
    action_->setChecked(checked_);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
}

QAction* TMenuItem::Action() {
    if (!action_) {
        action_ = new QAction;
        // The action is the connection's context object, so the connection ends with the action.
        // Triggers reach Click, which applies the enabled and auto-check rules.
        QObject::connect(action_, &QAction::triggered, action_, [this] { DispatchGuarded([this] { Click(); }); });
    }
    Sync();
    if (!items_.empty()) {
        // The submenu is emptied and refilled on every call so it matches the current children;
        // their own Action calls rebuild their submenus in turn.
        if (!submenu_) submenu_ = new QMenu;
        submenu_->clear();
        FillMenu(submenu_);
        action_->setMenu(submenu_);
    }
    return action_;
}

void TMenuItem::FillMenu(QMenu* menu) {
    for (TMenuItem* i : items_) menu->addAction(i->Action());
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner) {}

TPopupMenu::~TPopupMenu() { delete menu_; }

void TPopupMenu::Popup(int x, int y) {
    // OnPopup runs before the menu is filled, so it can still change the items that appear.
    if (OnPopup) OnPopup(this);
    if (!menu_) menu_ = new QMenu;
    menu_->clear();
    items_.FillMenu(menu_);
    menu_->popup(QPoint(x, y));
}

// ---------------------------------------------------------------- menu bar

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner) {}

TMainMenu::~TMainMenu() {
    // The QPointer becomes null if the bar is destroyed while the items are cleared, and deleting
    // null does nothing.
    QPointer<QMenuBar> bar = bar_;
    items_.Clear();
    delete bar.data();
}

QMenuBar* TMainMenu::MenuBar() {
    if (!bar_) {
        bar_ = new QMenuBar;
        Rebuild();
    }
    return bar_;
}

void TMainMenu::Rebuild() {
    // There is no bar until MenuBar is first called; MenuBar calls this once it has made one.
    if (!bar_) return;
    bar_->clear();
    for (int i = 0; i < items_.Count(); ++i) bar_->addAction(items_.Items(i)->Action());
}

namespace {
// Searches depth-first over visible items, and enters a submenu only when it is enabled. A
// matching disabled command still returns true without running, so the key is consumed. Items with
// children are never matched themselves.
bool RunShortCut(TMenuItem* parent, Word16 key, TShiftState shift) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* item = parent->Items(i);
        if (!item->Visible()) continue;
        if (item->Count() > 0) {
            if (item->Enabled() && RunShortCut(item, key, shift)) return true;
        } else if (item->MatchesShortCut(key, shift)) {
            if (item->Enabled()) item->Click();
            return true;
        }
    }
    return false;
}
}  // namespace

bool TMainMenu::IsShortCut(Word16 key, TShiftState shift) { return RunShortCut(&items_, key, shift); }
