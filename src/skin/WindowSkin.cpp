// The window skin object, its records and options: Apply, the backgrounds, removal.
#include "skin/WindowSkin.h"

#include <objbase.h>

#include <chrono>
#include <future>
#include <list>
#include <mutex>

#include "assets/Embedded.h"
#include "skin/BuiltInPicture.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipStartup.h"
#include "skin/ControlSkins.h"
#include "skin/ImageButtonBar.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "win/Dpi.h"
#include "win/Gbk.h"

namespace jc {

// An image whose built-in pointer is null is left as it is, so pictures given by a caller survive
// a change of DPI. Each replaced image also drops its decoded copy, which would otherwise still
// show the old form.
void PickBuiltInImages(CaptionButton& b, int dpi) {
    const auto bytes = [dpi](const embedded::Blob& picture) {
        const embedded::Blob& p = PictureForDpi(picture, dpi);
        return Bytes(p.data, p.data + p.size);
    };
    if (b.builtIn) {
        b.image = bytes(*b.builtIn);
        b.decoded.reset();
    }
    if (b.builtInSecond) {
        b.secondImage = bytes(*b.builtInSecond);
        b.decodedSecond.reset();
    }
}

namespace {
Bytes BlobBytes(const embedded::Blob& b) { return Bytes(b.data, b.data + b.size); }

CaptionButton MakeButton(int kind, const char* tooltip, const embedded::Blob& image, int dpi,
                         const embedded::Blob* second = nullptr) {
    CaptionButton b;
    b.kind = kind;
    b.tooltip = tooltip;
    b.drawWidth = ScaleToDpi(kind == kKindClose ? kCloseButtonWidth : kCaptionButtonWidth, dpi);
    b.drawHeight = ScaleToDpi(kCaptionButtonHeight, dpi);
    // Only the address is kept, so the blob has to outlive the button; PickBuiltInImages reads it
    // again for another DPI.
    b.builtIn = &image;
    b.builtInSecond = second;
    PickBuiltInImages(b, dpi);
    return b;
}

// The window's own picture as it is kept: faded into its average colour for modes 0 and 1.
void SetOwnImage(SkinnedWindow& r, const Bytes& image, int mode) {
    // Mode 1 fades the left edge and mode 0 the right one; in other modes the bytes are kept
    // unchanged. The average colour comes with 0xFF in its top byte, which is masked off before
    // the fade.
    r.ownImageMode = mode;
    r.ownColour = AverageColour(image);
    if (mode == 0 || mode == 1) r.ownImage = EdgeFade(image, "", -1, r.ownColour & 0xFFFFFF, mode == 1);
    else r.ownImage = image;
    r.decodedOwnImage.reset();
    // A new number for each picture lets anything composed from the previous one be recognised as
    // out of date.
    ++r.ownGeneration;
}
}  // namespace

// ---------------------------------------------------------------- backgrounds made ahead

namespace {
// A background as SetBackground makes it from a picture: the average colour and the faded
// picture ready to paint, as the first paint would decode it; its PNG bytes follow, encoded on
// the same worker while the first render already paints the picture.
// With a shape to make it for, the background's layer follows on a worker of its own.
struct MadeBackground {
    uint32_t colour = 0;
    std::shared_ptr<GdipBitmap> decoded;
    std::shared_future<Bytes> image;
    LayerInputs layerInputs;
    LayerAhead layer;  // not valid when none is being made
};

struct PendingBackground {
    Bytes bytes;
    std::string path;
    int mode = 0;
    std::optional<LayerShape> layerFor;
    std::shared_future<MadeBackground> made;  // the colour and the faded picture
    std::shared_future<Bytes> encoded;        // the worker's result: the PNG bytes
};

// Guards the list; the results themselves are each made by one worker and taken once.
std::mutex g_pendingLock;
std::list<PendingBackground> g_pending;

// A layer made ahead for the background SetBackground took last, waiting for the render that
// needs it (the UI thread's alone).
struct LayerMadeAhead {
    LayerInputs inputs;
    // The shared background as SetBackground took it, the faded picture the layer was composed
    // from (a copy of it): a render with another picture does not take the layer.
    std::shared_ptr<GdipBitmap> picture;
    LayerAhead layer;
};
std::optional<LayerMadeAhead> g_layerAhead;

// The worker: the colour and the faded picture handed over through drawn as soon as they are
// made (with, for a shape, the layer a worker started here composes), then the faded
// picture's PNG bytes as the result.
Bytes MakeBackground(const Bytes& bytes, const std::string& path, int mode, const std::optional<LayerShape>& layerFor,
                     std::promise<MadeBackground>& drawn) {
    // The picture codecs may need COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    struct ComScope {
        HRESULT com;
        ~ComScope() {
            if (SUCCEEDED(com)) CoUninitialize();
        }
    } comScope{com};
    MadeBackground m;
    // Decoded once for both the colour and the fade.
    GdipBitmap source;
    const bool decoded =
        path.empty() ? !bytes.empty() && source.LoadFromBytes(bytes) : source.LoadFromFileW(Wide(path));
    if (!decoded) {
        drawn.set_value(m);
        return {};
    }
    m.colour = AverageColourOf(source) & 0xFFFFFF;
    // The faded picture is kept as it was drawn: the bytes would decode to the same pixels. The
    // painter gets it at once; the bytes are encoded from a copy, as one GDI+ picture is not to be
    // used by two threads at the same time.
    auto faded = std::make_shared<GdipBitmap>();
    GdipBitmap copy;
    if (!EdgeFadeInto(source, -1, m.colour, mode == 1, *faded) || !faded->BitmapHandle() || !faded->Clone(copy)) {
        Bytes png = EdgeFadeOf(source, -1, m.colour, mode == 1, faded.get());
        if (!png.empty() && faded->BitmapHandle()) m.decoded = std::move(faded);
        drawn.set_value(m);
        return png;
    }
    m.decoded = std::move(faded);
    if (layerFor) {
        // The layer's worker draws a copy of its own: this one is encoded here meanwhile.
        auto own = std::make_unique<GdipBitmap>();
        if (copy.Clone(*own)) {
            m.layerInputs = LayerInputs{*layerFor, m.colour, mode};
            m.layer = ComposeLayerAhead(m.layerInputs, std::move(own));
        }
    }
    drawn.set_value(m);
    return copy.SaveToBytes(kGdipFormatPng);
}

// Tells which options a worker can serve: the faded modes 0 and 1 with a picture. An unset mode
// counts as 4 and is not made ahead. A given background colour rules it out too, because the
// worker fades into the average colour instead.
bool MadeAhead(const BackgroundOptions& o) {
    const int mode = o.mode.value_or(4);
    return !o.backgroundColour && (mode == 0 || mode == 1) && (!o.path.empty() || !o.bytes.empty());
}

// The background made ahead for these options, waited for if its worker has not drawn it yet;
// nothing when none was started for them.
std::optional<MadeBackground> TakeMadeBackground(const BackgroundOptions& o) {
    if (!MadeAhead(o)) return std::nullopt;
    std::shared_future<MadeBackground> made;
    std::shared_future<Bytes> encoded;
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
            if (it->mode == o.mode.value_or(4) && it->path == o.path && (!o.path.empty() || it->bytes == o.bytes)) {
                made = std::move(it->made);
                encoded = std::move(it->encoded);
                g_pending.erase(it);
                break;
            }
        }
    }
    if (!made.valid()) return std::nullopt;
    try {
        MadeBackground m = made.get();
        m.image = std::move(encoded);
        return m;
    } catch (const std::exception&) {
        return std::nullopt;  // the worker gave up (no memory): made on the spot instead
    }
}

}  // namespace

std::optional<LayerBitmap> TakeLayerMadeAhead(const LayerInputs& inputs, const GdipBitmap* picture, int waitMs) {
    if (!g_layerAhead || !picture || g_layerAhead->picture.get() != picture || !(g_layerAhead->inputs == inputs))
        return std::nullopt;
    const LayerAhead ahead = std::move(g_layerAhead->layer);
    g_layerAhead.reset();
    // A worker that has not begun (held back by a machine under load) is not waited for, nor one
    // still at it after waitMs: the render composes the layer itself, and the worker's layer goes
    // when it is done.
    const auto ready = [&ahead](int ms) {
        return ahead.layer.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    };
    if (!ready(0) && (!ahead.begun->load() || !ready(waitMs))) return std::nullopt;
    try {
        const std::shared_ptr<LayerBitmap>& made = ahead.layer.get();
        if (!made || !*made) return std::nullopt;
        return std::move(*made);
    } catch (const std::exception&) {
        return std::nullopt;  // the worker gave up (no memory)
    }
}

void FinishBackgroundsMadeAhead() {
    std::vector<std::shared_future<Bytes>> encoding;
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        for (const PendingBackground& p : g_pending)
            if (p.encoded.valid()) encoding.push_back(p.encoded);
    }
    // A background's worker starts its layer's worker before it encodes.
    for (const std::shared_future<Bytes>& e : encoding) e.wait();
    FinishLayersComposedAhead();
}

void DropBackgroundsMadeAhead() {
    std::list<PendingBackground> pending;
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        pending.swap(g_pending);
    }
    for (PendingBackground& p : pending)
        if (p.encoded.valid()) p.encoded.wait();
}

void PrepareBackground(const BackgroundOptions& o, const std::optional<LayerShape>& layerFor) {
    if (!MadeAhead(o)) return;
    PendingBackground p;
    p.bytes = o.path.empty() ? o.bytes : Bytes{};
    p.path = o.path;
    p.mode = o.mode.value_or(4);
    p.layerFor = layerFor;
    try {
        // The worker keeps the promise; should it give up before keeping it, the promise is
        // broken and the background is made on the spot.
        auto drawn = std::make_shared<std::promise<MadeBackground>>();
        p.made = drawn->get_future().share();
        p.encoded = std::async(std::launch::async,
                               [bytes = p.bytes, path = p.path, mode = p.mode, layerFor = p.layerFor, drawn] {
                                   return MakeBackground(bytes, path, mode, layerFor, *drawn);
                               })
                        .share();
    } catch (const std::system_error&) {
        return;  // no worker: SetBackground makes it itself
    }
    std::lock_guard<std::mutex> lock(g_pendingLock);
    g_pending.push_back(std::move(p));
}

int CaptionHeightAt(const ApplyOptions& o, int dpi) {
    return ScaleToDpi(o.captionHeight < 25 ? 25 : o.captionHeight, dpi);
}

void UpdateCaptionButtonsWidth(SkinnedWindow& r) {
    // The row's gaps and margins scale with the buttons: the width is taken in design units.
    std::vector<int> widths;
    for (const CaptionButton& b : r.captionButtons) widths.push_back(UnscaleFromDpi(b.drawWidth, r.dpi));
    r.buttonsWidth = ScaleToDpi(CaptionButtonsWidth(widths), r.dpi);
}

// ---------------------------------------------------------------- lookups

int FindSkinnedWindow(HWND window) {
    if (!window) return 0;
    auto& t = Skin().skinnedWindows;
    // The number in the property is a shortcut and is trusted only if the record at that place
    // names this window. A missing property reads as 0 and fails the range test.
    const intptr_t n = reinterpret_cast<intptr_t>(GetPropW(window, L"Hw_lbID"));
    if (n >= 1 && n <= static_cast<intptr_t>(t.size()) && t[n - 1]->window == window) return static_cast<int>(n);
    // The slower search covers a window whose property is missing or stale, such as one still
    // inside Apply, where the record is listed before the property is set.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i]->window == window) return static_cast<int>(i) + 1;
    return 0;
}

// Numbers start at 1, so record n sits at index n - 1. The 0 that FindSkinnedWindow returns for an
// unknown window gives null here, which lets the two calls be chained without a check between
// them.
SkinnedWindow* Record(int n) {
    auto& t = Skin().skinnedWindows;
    if (n < 1 || n > static_cast<int>(t.size())) return nullptr;
    return t[n - 1].get();
}

// The pointer holds until RemoveRecord erases the record. Keep the pointer or look it up again,
// but do not store the number: it changes when an earlier record is removed.
SkinnedWindow* RecordOf(HWND window) { return Record(FindSkinnedWindow(window)); }

void TakeBackgroundBytes() {
    SkinGlobals& s = Skin();
    if (!s.backgroundImageMaking.valid()) return;
    const std::shared_future<Bytes> making = std::move(s.backgroundImageMaking);
    s.backgroundImageMaking = {};
    // Without its bytes (no memory to encode them) the picture stays on screen while it is kept
    // decoded; once that is dropped the windows render without it, as a background made on the
    // spot without bytes would.
    try {
        s.backgroundImage = making.get();
    } catch (const std::exception&) {
        s.backgroundImage.clear();
    }
}

void ReleaseDecodedPictures() {
    DropBackgroundsMadeAhead();
    // Every background worker has finished, so no layer worker starts after this.
    g_layerAhead.reset();
    FinishLayersComposedAhead();
    DropBarPicturesDecodedAhead();
    SkinGlobals& s = Skin();
    TakeBackgroundBytes();
    s.decodedBackground.reset();
    for (auto& r : s.skinnedWindows) {
        r->decodedOwnImage.reset();
        r->scaledSource.reset();
        r->scaledPicture.reset();
        for (CaptionButton& b : r->captionButtons) {
            b.decoded.reset();
            b.decodedSecond.reset();
        }
    }
    for (const auto& holder : s.pictureHolders) holder.second();
}

void ReleaseRecordSurfaces(SkinnedWindow& r) {
    r.backBuffer.Reset();
    r.captionStrip.Reset();
    r.captionFaces.Clear();
    r.statusSurface.Reset();
    r.layer.Reset();
}

// ---------------------------------------------------------------- object

intptr_t __stdcall WindowSkin::WindowProcEntry(WindowSkin* self, HWND w, unsigned msg, uintptr_t wp,
                                               intptr_t lp) noexcept {
    // The system calls this through a thunk, and no exception may pass through its code. A message
    // whose handling threw is passed on to the window's former procedure.
    try {
        return self->WindowProc(w, msg, wp, lp);
    } catch (...) {
        // The window's previous procedure is kept in "Hw_hProc" for as long as it is skinned.
        if (auto previous = reinterpret_cast<WNDPROC>(GetPropW(w, L"Hw_hProc")))
            return CallWindowProcW(previous, w, msg, wp, lp);
        // Reached when the property is not there, as in the short time in Apply between installing
        // the thunk and storing the property.
        return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t __stdcall WindowSkin::ClickEntry(WindowSkin* self, intptr_t n, intptr_t button) noexcept {
    try {
        return self->ClickCaptionButton(n, button);
    } catch (...) {
        return 0;
    }
}

WindowSkin::WindowSkin() {
    // Each thunk is a plain function address bound to this object, so the object must stay at its
    // address while a window or caller still uses one. The last argument counts the parameters
    // after self: four for a window message, two for a click.
    windowProcThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&WindowProcEntry), 4);
    clickThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&ClickEntry), 2);
    clickThunkAddress_ = clickThunk_.Address();
    Skin().defaultBackColour = GetSysColor(COLOR_BTNFACE);
    Skin().backgroundColour = Skin().defaultBackColour;
}

WindowSkin::~WindowSkin() {
    // The decoded pictures are GDI+ objects: they go before GDI+ does.
    ReleaseDecodedPictures();
    if (Skin().appIcon) DestroyIcon(Skin().appIcon);
    Skin().appIcon = nullptr;
    // Shutdown follows the release of the decoded pictures above; a GDI+ object freed after it
    // would call into a library already closed.
    uintptr_t token = Skin().gdipToken;
    GdipShutdown(&token);
}

void WindowSkin::Apply(HWND window, const ApplyOptions& o) {
    if (!window || FindSkinnedWindow(window)) return;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    RECT client{};
    GetClientRect(window, &client);
    frameBorder_ = 3;

    auto rec = std::make_unique<SkinnedWindow>();
    SkinnedWindow& r = *rec;
    r.window = window;
    r.dpi = DpiOfWindow(window);
    r.captionHeight = CaptionHeightAt(o, r.dpi);
    r.helpButton = o.helpButton;
    r.menuButton = o.menuButton;
    r.hasMinimizeBox = (style & WS_MINIMIZEBOX) ? 1 : 0;
    r.hasMaximizeBox = (style & WS_MAXIMIZEBOX) ? 1 : 0;
    r.hasCloseButton = 1;
    r.interactive = o.interactive;
    r.resizable = o.resizable;
    r.showTitle = o.showTitle;
    r.captionGloss = o.captionGloss;
    r.ownImageMode = o.ownImageMode.value_or(Skin().backgroundMode);
    r.minTrackWidth = 200;
    r.minTrackHeight = 150;
    r.maxTrackWidth = GetSystemMetrics(SM_CXSCREEN);
    r.maxTrackHeight = GetSystemMetrics(SM_CYSCREEN);
    if (!o.ownImage.empty()) SetOwnImage(r, o.ownImage, r.ownImageMode);

    r.titleColour = 0xFFFFFF;
    r.titleHaloColour = 0x808080;
    r.titleFontName = "宋体";
    r.titleFontSize = 12;
    r.titleBold = 1;

    if (r.helpButton) r.captionButtons.push_back(MakeButton(kKindHelp, "帮助", embedded::kCaptionHelp, r.dpi));
    if (r.menuButton) r.captionButtons.push_back(MakeButton(kKindMenu, "主菜单", embedded::kCaptionMenu, r.dpi));
    if (r.hasMinimizeBox) r.captionButtons.push_back(MakeButton(kKindMinimize, "最小化", embedded::kCaptionMinimize, r.dpi));
    if (r.hasMaximizeBox) {
        r.captionButtons.push_back(
            MakeButton(kKindMaximize, "最大化", embedded::kCaptionMaximize, r.dpi, &embedded::kCaptionRestore));
    }
    r.captionButtons.push_back(MakeButton(kKindClose, "关闭", embedded::kCaptionClose, r.dpi));
    UpdateCaptionButtonsWidth(r);
    r.buttonsHeight = ScaleToDpi(kCaptionButtonsHeight, r.dpi);
    r.buttonsTop = 0;
    r.buttonsLeft = client.right - FrameBorderOf(r) - r.buttonsWidth - 2;

    SetWindowLongPtrW(window, GWL_STYLE, style | WS_SYSMENU);

    Skin().skinnedWindows.push_back(std::move(rec));
    const int n = static_cast<int>(Skin().skinnedWindows.size());

    r.toolTips.Create(window);
    for (size_t i = 0; i < r.captionButtons.size(); ++i)
        r.toolTips.AddTool({}, r.captionButtons[i].tooltip, static_cast<int>(i) + 1);
    LayoutCaptionButtons(n);

    if (o.statusHeight > 0) {
        std::optional<std::vector<StatusItem>> items = o.statusItems;
        if (items)
            for (StatusItem& item : *items)
                if (item.width > 0) item.width = ScaleToDpi(item.width, r.dpi);
        SetStatusBar(n, ScaleToDpi(o.statusHeight, r.dpi), items ? &*items : nullptr);
        r.statusTextColour = 0;
        r.statusHaloColour = 0xFFFFFF;
        r.statusFontName = "宋体";
        r.statusFontSize = 12;
    }
    LayoutStatusBar(n);
    RunControlInstallers(n, window);
    r.needsRender = 1;

    r.previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, static_cast<LONG_PTR>(windowProcThunk_.Address())));
    SetPropW(window, L"Hw_hProc", reinterpret_cast<HANDLE>(r.previousProc));
    SetPropW(window, L"Hw_lbID", reinterpret_cast<HANDLE>(static_cast<intptr_t>(n)));
}

bool WindowSkin::AddCaptionButton(HWND window, const Bytes& image, const std::string& tooltip,
                                  HandlerAddress handler) {
    const int n = FindSkinnedWindow(window);
    SkinnedWindow* r = Record(n);
    if (!r) return false;
    CaptionButton b;
    b.kind = kKindCustom;
    b.image = image;
    b.tooltip = tooltip;
    b.handler = handler;
    b.drawWidth = ScaleToDpi(kCaptionButtonWidth, r->dpi);
    b.drawHeight = ScaleToDpi(kCaptionButtonHeight, r->dpi);
    // Goes in at the front, which raises the number of each existing button by one but keeps close
    // last, so positions counted from the end still hold.
    r->captionButtons.insert(r->captionButtons.begin(), std::move(b));
    r->buttonsWidth += ScaleToDpi(27, r->dpi);
    // The count after the insertion is one above the tool numbers used so far, so it does not
    // clash with an existing tool.
    r->toolTips.AddTool({}, tooltip, static_cast<int>(r->captionButtons.size()));
    LayoutCaptionButtons(n);
    return true;
}

bool WindowSkin::SetTitleStyle(HWND window, std::optional<std::string> fontName, std::optional<int> fontSize,
                               std::optional<uint32_t> colour, std::optional<uint32_t> haloColour,
                               std::optional<int> bold) {
    const int n = FindSkinnedWindow(window);
    SkinnedWindow* r = Record(n);
    if (!r) return false;
    if (fontName) r->titleFontName = *fontName;
    if (fontSize) r->titleFontSize = *fontSize;
    if (colour) r->titleColour = *colour;
    if (haloColour) r->titleHaloColour = *haloColour;
    if (bold) r->titleBold = *bold;
    PaintTitle(n);
    return true;
}

bool WindowSkin::SetWindowBackground(HWND window, const Bytes& image, std::optional<int> mode) {
    SkinnedWindow* r = RecordOf(window);
    if (!r || image.empty()) return false;
    // Without a mode the window keeps its present one. SetOwnImage does the average and the fade
    // at once, on the calling thread.
    SetOwnImage(*r, image, mode.value_or(r->ownImageMode));
    r->needsRender = 1;
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

void WindowSkin::SetBackground(const BackgroundOptions& o) {
    SkinGlobals& s = Skin();
    const int32_t skinColour = o.skinColour.value_or(0xDDCA22);
    if (skinColour != -1) s.skinColour = static_cast<uint32_t>(skinColour);
    if (o.bytes.empty() && !o.backgroundColour && o.path.empty()) return;
    // A layer made ahead for the former background is of no use now.
    g_layerAhead.reset();
    std::optional<MadeBackground> made = TakeMadeBackground(o);
    if (made) {
        s.backgroundColour = made->colour;
        if (skinColour == -1) s.skinColour = s.backgroundColour;
        s.backgroundMode = o.mode.value_or(4);
        // The bytes are taken once the windows have rendered with the picture: the worker
        // encodes them meanwhile.
        s.backgroundImage.clear();
    } else if (!o.path.empty() || !o.bytes.empty()) {
        s.backgroundColour = o.backgroundColour ? *o.backgroundColour : AverageColour(o.bytes, o.path) & 0xFFFFFF;
        if (skinColour == -1) s.skinColour = s.backgroundColour;
        s.backgroundMode = o.mode.value_or(4);
        if (s.backgroundMode == 0 || s.backgroundMode == 1) {
            s.backgroundImage = EdgeFade(o.bytes, o.path, -1, s.backgroundColour, s.backgroundMode == 1);
        } else if (!o.path.empty()) {
            GdipImage image;
            image.LoadFromFileW(Wide(o.path));
            s.backgroundImage = image.IsEmpty() ? Bytes{} : image.SaveToBytes(kGdipFormatPng);
        } else {
            s.backgroundImage = o.bytes;
        }
    } else {
        s.backgroundImage.clear();
        s.backgroundColour = *o.backgroundColour;
        if (skinColour == -1) s.skinColour = s.backgroundColour;
    }
    s.decodedBackground = made ? made->decoded : nullptr;
    ++s.backgroundGeneration;
    if (made && made->decoded && made->layer.Valid())
        g_layerAhead = LayerMadeAhead{made->layerInputs, made->decoded, made->layer};

    const auto renderShown = [&] {
        for (size_t i = 0; i < s.skinnedWindows.size(); ++i) {
            SkinnedWindow& r = *s.skinnedWindows[i];
            HWND w = r.window;
            if (!IsWindowVisible(w)) continue;
            Render(static_cast<int>(i) + 1, nullptr, false);
            InvalidateRect(w, nullptr, FALSE);
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c)) InvalidateRect(c, nullptr, TRUE);
            for (const HeaderSkin& h : r.headers)
                if (h.window) InvalidateRect(h.window, nullptr, FALSE);
        }
    };
    // The bytes are not waited for here: a window skinned while hidden, before the verdict,
    // renders from the decoded picture while the worker is still encoding them.
    s.backgroundImageMaking = made ? made->image : std::shared_future<Bytes>{};
    renderShown();
}

void WindowSkin::SetChildOptions(int skinChildren, std::optional<int> overlayAlpha, std::optional<int> styleOption) {
    SkinGlobals& s = Skin();
    s.skinChildControls = skinChildren;
    // The alpha is a value and a switch in one: leaving it out stores 160 but turns transparent
    // children off, while giving any number, even 160, turns them on.
    s.overlayAlpha = overlayAlpha.value_or(160);
    s.childStyleOption = styleOption.value_or(1);
    s.transparentChildren = overlayAlpha ? 1 : 0;
}

void WindowSkin::LayoutDockedChildren(int n) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    RECT c{};
    GetClientRect(r->window, &c);
    // Each docked child fills the width but for 2 pixels a side and ends 3 above the status strip.
    // In an 800 by 600 client area with top 110 and status height 25 it gets width 796 and height
    // 600 - 110 - 25 - 3 = 462.
    for (const DockedChild& d : r->dockedChildren)
        MoveWindow(d.window, 2, d.top, c.right - 4, c.bottom - d.top - r->statusHeight - 3, TRUE);
}

void WindowSkin::SetControlTextColour(HWND control, uint32_t colour) {
    if (!control) return;
    if (ClassNameOf(control) == "ComboBox") {
        // A combo box's text is shown by its inner edit control, so the colour goes there. A
        // drop-down list has no such child and is left unchanged.
        control = FindWindowExW(control, nullptr, L"Edit", nullptr);
        if (!control) return;
    }
    // The colour itself is stored as the handle value, so there is no object to free when the
    // property goes.
    SetPropW(control, L"Kj_Ztys", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(colour)));
}

uint32_t WindowSkin::GetBackgroundColour() const { return Skin().backgroundColour; }

RECT WindowSkin::GetCaptionButtonsRect(HWND window) {
    SkinnedWindow* r = RecordOf(window);
    if (!r) return RECT{};
    // Pixels in the window's client area, as the layout keeps them; an unskinned window gives an
    // empty rectangle instead.
    return RECT{r->buttonsLeft, r->buttonsTop, r->buttonsLeft + r->buttonsWidth, r->buttonsTop + r->buttonsHeight};
}

void WindowSkin::SetHelpHandler(HWND window, HandlerAddress routine) {
    if (SkinnedWindow* r = RecordOf(window)) r->helpHandler = routine;
}

void WindowSkin::SetMenuHandler(HWND window, HandlerAddress routine) {
    if (SkinnedWindow* r = RecordOf(window)) r->menuHandler = routine;
}

bool WindowSkin::SetCaptionButtonImages(HWND window, std::optional<Bytes> minimise, std::optional<Bytes> maximise,
                                        std::optional<Bytes> restore, std::optional<Bytes> close) {
    const int n = FindSkinnedWindow(window);
    SkinnedWindow* r = Record(n);
    if (!r || r->captionButtons.empty()) return false;
    auto& b = r->captionButtons;
    const int count = static_cast<int>(b.size());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    auto set = [&](int i, const std::optional<Bytes>& first, const std::optional<Bytes>* second) {
        if (i < 1 || i > count) return;
        if (first) {
            b[i - 1].image = *first;
            b[i - 1].decoded.reset();
            b[i - 1].builtIn = nullptr;
        }
        if (second && *second) {
            b[i - 1].secondImage = **second;
            b[i - 1].decodedSecond.reset();
            b[i - 1].builtInSecond = nullptr;
        }
    };
    const bool minBox = style & WS_MINIMIZEBOX, maxBox = style & WS_MAXIMIZEBOX;
    if (minBox && maxBox) {
        set(count - 1, maximise, &restore);
        set(count - 2, minimise, nullptr);
    } else if (maxBox) {
        set(count - 1, maximise, &restore);
    } else if (minBox) {
        set(count - 1, minimise, nullptr);
    }
    set(count, close, nullptr);
    r->captionFaces.Clear();
    for (int i = 1; i <= count; ++i) PaintCaptionButton(n, i);
    return true;
}

// ---------------------------------------------------------------- removal

void WindowSkin::RemoveRecord(HWND w) {
    auto& t = Skin().skinnedWindows;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i]->window != w) continue;
        SkinnedWindow& r = *t[i];
        // These GDI objects hang on properties of the edit windows, so erasing the record would
        // not free them.
        for (const EditBoxSkin& e : r.editBoxes) {
            if (!e.window) continue;
            HWND edit = e.window;
            if (HANDLE h = GetPropW(edit, L"Kj_wtjb")) DeleteObject(h);
            if (HANDLE h = GetPropW(edit, L"Kj_dxjb")) DeleteObject(h);
        }
        ReleaseRecordSurfaces(r);
        RemovePropW(w, L"Ck_Ycjdx");
        RemovePropW(w, L"Ck_wtjbdx");
        // Destroys the record that r refers to, so nothing may use r afterwards and the loop ends
        // at once.
        t.erase(t.begin() + static_cast<ptrdiff_t>(i));
        break;
    }
    // Records behind the erased one move down, so the numbers stored on windows are written again:
    // after removing 2 of 3, the former 3 becomes 2. The controls carry their window's number too
    // and have to follow.
    for (size_t j = 0; j < t.size(); ++j) {
        SkinnedWindow& r = *t[j];
        HANDLE number = reinterpret_cast<HANDLE>(static_cast<intptr_t>(j + 1));
        SetPropW(r.window, L"Hw_lbID", number);
        // Generic because each kind of control has its own record type; entries without a window
        // are skipped.
        auto renumber = [number](const auto& list) {
            for (const auto& c : list)
                if (c.window) SetPropW(c.window, L"Hw_FuID", number);
        };
        renumber(r.listControls);
        renumber(r.pushButtons);
        renumber(r.editBoxes);
        renumber(r.comboEdits);
        renumber(r.headers);
        renumber(r.upDowns);
        renumber(r.trackBars);
        renumber(r.progressBars);
        renumber(r.panels);
        // Colour panels keep the number under another property name, so they cannot go through
        // renumber.
        for (const ColourPanelSkin& p : r.colourPanels)
            if (p.window) SetPropW(p.window, L"Kj_FuID", number);
    }
}

// ---------------------------------------------------------------- the main window

ApplyOptions MainWindowSkinOptions() {
    ApplyOptions o;
    o.captionHeight = 110;
    o.interactive = 1;
    o.resizable = 0;
    o.helpButton = 0;
    o.menuButton = 0;
    o.showTitle = 1;
    o.captionGloss = 1;
    o.statusHeight = 25;
    return o;
}

void SkinMainWindow(WindowSkin& skin, HWND window) {
    skin.Apply(window, MainWindowSkinOptions());
    skin.SetBackground(BuiltInBackground());
}

LayerShape MainWindowLayerShape(int width, int height, int dpi) {
    const ApplyOptions o = MainWindowSkinOptions();
    return LayerShape{width, height, dpi, CaptionHeightAt(o, dpi), o.captionGloss, o.interactive};
}

BackgroundOptions BuiltInBackground() {
    BackgroundOptions b;
    b.bytes = BlobBytes(embedded::kMainBackground);
    b.skinColour = 0x51AE51;
    // Mode 0 with bytes and no background colour is a case PrepareBackground accepts. Passing it a
    // result of this function early lets a later SetBackground with a fresh one pick up the
    // finished picture, as the bytes compare equal.
    b.mode = 0;
    return b;
}

}  // namespace jc
