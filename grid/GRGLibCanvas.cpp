/*
 * Keeps one off-screen bitmap canvas shared by every grid, plus a set of bitmaps keyed by their
 * address, each with a reference count. The canvas surface grows to the largest size any user asks
 * for and is freed when the last user releases it. Lock and Unlock serialise use of the canvas per
 * grid and remember the grids of nested locks. The shared bitmap set is created by the first
 * NewSharedBitmap, holds each bitmap once, drops a record when its count falls to zero, and is
 * freed at program end. ContainsWindowHandle searches a control tree for a widget.
 */
#include "grid/GRGLibCanvas.h"

#include <algorithm>
#include <cstdint>

#include "grid/GRGLib.h"
#include "platform/gui/Controls.h"

// ------------------------------------------------------------ memory canvas

TgrMemoryCanvas::~TgrMemoryCanvas() { FreeSurface(); }

void TgrMemoryCanvas::FreeSurface() {
    surface_.reset();
    surfaceWidth_ = 0;
    surfaceHeight_ = 0;
}

// Width and height below 1 are raised to 1. The surface never shrinks: asking for 300×50 on a
// 200×100 surface replaces it with a new 300×100 bitmap, and the old pixels are not carried over.
// Each call counts one more user, to be matched by Release.
void TgrMemoryCanvas::Acquire(TCanvas*, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!surface_) {
        surface_ = std::make_unique<TBitmap>();
        surface_->SetSize(width, height);
        surfaceWidth_ = width;
        surfaceHeight_ = height;
    } else if (surfaceWidth_ < width || surfaceHeight_ < height) {
        // A new, larger surface replaces the old one.
        int w = std::max(surfaceWidth_, width);
        int h = std::max(surfaceHeight_, height);
        auto grown = std::make_unique<TBitmap>();
        grown->SetSize(w, h);
        surface_ = std::move(grown);
        surfaceWidth_ = w;
        surfaceHeight_ = h;
    }
    ++useCount_;
}

// inUse is the caller's own flag. The first call acquires and sets it, and later calls only grow
// the surface. When growing, Acquire adds a use and Release takes it back, so this caller is still
// counted once.
void TgrMemoryCanvas::UseFor(TCanvas* reference, int width, int height, bool& inUse) {
    if (!inUse) {
        Acquire(reference, width, height);
        inUse = true;
    } else if (surfaceWidth_ < width || surfaceHeight_ < height) {
        // Grown for this user without counting it twice.
        Acquire(reference, width, height);
        Release();
    }
}

// Releases beyond the count are ignored, and the last one frees the surface.
void TgrMemoryCanvas::Release() {
    if (useCount_ <= 0) return;
    if (--useCount_ == 0) FreeSurface();
}

void TgrMemoryCanvas::SetClipRect(const TRect& r) {
    if (TCanvas* c = MemDC()) c->SetClipRect(r);
}

// The thread id and grid are recorded only once lock_ is held. When the same thread locks again,
// the grid it held is pushed onto outerGrids_ so that Unlock can restore it.
void TgrMemoryCanvas::Lock(const void* grid) {
    lock_.lock();
    if (lockThreadId_.load() == std::this_thread::get_id()) outerGrids_.push_back(lockGrid_.load());
    lockThreadId_ = std::this_thread::get_id();
    lockGrid_ = grid;
}

// Undoes one Lock. It restores the grid of the enclosing Lock, or clears the owner when none is
// left, and only then releases lock_.
void TgrMemoryCanvas::Unlock() {
    if (!outerGrids_.empty()) {
        lockGrid_ = outerGrids_.back();
        outerGrids_.pop_back();
    } else {
        lockThreadId_ = std::thread::id();
        lockGrid_ = nullptr;
    }
    lock_.unlock();
}

// True only on the thread that holds the lock, and only when it holds it for a grid other than the
// one given.
bool TgrMemoryCanvas::IsHeldForOtherGrid(const void* grid) const {
    return grid != lockGrid_.load() && std::this_thread::get_id() == lockThreadId_.load();
}

// --------------------------------------------------------------- bitmap set

namespace {
// Orders by numeric address: a key below the record's bitmap address comes before it.
int CompareAddresses(const void* key, const void* mine) {
    auto k = reinterpret_cast<std::uintptr_t>(key);
    auto m = reinterpret_cast<std::uintptr_t>(mine);
    return k < m ? grKeyBefore : (k == m ? grKeyEqual : grKeyAfter);
}

TgrBitmapSet* g_sharedBitmapSet = nullptr;

// Frees the shared set when the program ends.
struct SharedSetCleanup {
    ~SharedSetCleanup() { FreeSharedBitmapSet(); }
} g_sharedSetCleanup;
}  // namespace

TgrBitmapElement::~TgrBitmapElement() {
    if (OwnsBitmap) delete Bitmap;
}

int TgrBitmapElement::CompareElement(TgrCustomSet*, const TgrSetElement* other) const {
    return CompareAddresses(static_cast<const TgrBitmapElement*>(other)->Bitmap, Bitmap);
}

int TgrBitmapElement::CompareKey(TgrCustomSet*, const TgrKeyValues& key, Integer) const {
    // A key without values ranks before every record.
    if (key.empty()) return -1;
    return CompareAddresses(VariantToObject(key.front()), Bitmap);
}

TgrKeyValues BitmapKey(const TBitmap* bitmap) { return {ObjectToVariant(bitmap)}; }

TgrBitmapElement* FindBitmapElement(TgrBitmapSet* set, const TBitmap* bitmap) {
    if (!set) return nullptr;
    return static_cast<TgrBitmapElement*>(set->FindElement(BitmapKey(bitmap)));
}

void AddBitmapElement(TgrBitmapSet* set, TgrBitmapElement* element) {
    if (set && element) set->Add(element);
}

TgrBitmapElement* FindOrAddBitmap(TgrBitmapSet* set, TBitmap* bitmap) {
    if (TgrBitmapElement* e = FindBitmapElement(set, bitmap)) return e;
    auto* e = new TgrBitmapElement(bitmap);
    AddBitmapElement(set, e);
    return e;
}

void ReleaseBitmapElement(TgrBitmapSet* set, const TBitmap* bitmap) {
    TgrBitmapElement* e = FindBitmapElement(set, bitmap);
    if (!e) return;
    // The record leaves the set once its count falls to zero or below.
    if (--e->RefCount <= 0) set->RemoveKey(BitmapKey(bitmap));
}

TgrBitmapSet* SharedBitmapSet() { return g_sharedBitmapSet; }

void FreeSharedBitmapSet() { FreeAndClear(g_sharedBitmapSet); }

TgrBitmapElement* FindSharedBitmap(const TBitmap* bitmap) { return FindBitmapElement(g_sharedBitmapSet, bitmap); }

// The shared set is created on first use. The new bitmap is owned by its record, so the record's
// destructor deletes it.
TgrBitmapElement* NewSharedBitmap() {
    if (!g_sharedBitmapSet) g_sharedBitmapSet = new TgrBitmapSet();
    TgrBitmapElement* e = FindOrAddBitmap(g_sharedBitmapSet, new TBitmap());
    e->OwnsBitmap = true;
    return e;
}

// With release set, one reference is dropped through ReleaseBitmapElement; otherwise the count
// rises by one. A bitmap that is not in the shared set, or a call made before the set exists,
// changes nothing.
void ReferenceBitmap(const TBitmap* bitmap, bool release) {
    if (!g_sharedBitmapSet) return;
    if (release) {
        ReleaseBitmapElement(g_sharedBitmapSet, bitmap);
    } else if (TgrBitmapElement* e = FindBitmapElement(g_sharedBitmapSet, bitmap)) {
        ++e->RefCount;
    }
}

// ------------------------------------------------------------------ others

TgrMemoryCanvas* GridMemoryCanvas() {
    // One canvas serves every grid, which all share its surface, use count and lock.
    static TgrMemoryCanvas canvas;
    return &canvas;
}

void PrimeCanvas(TCanvas*) {}

// Depth-first search through control and its windowed children. A control without a widget ends
// its branch.
bool ContainsWindowHandle(const QWidget* handle, TWinControl* control) {
    if (!control || !control->Widget()) return false;
    if (control->Widget() == handle) return true;
    for (int i = 0; i < control->ControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i)))
            if (ContainsWindowHandle(handle, child)) return true;
    return false;
}
