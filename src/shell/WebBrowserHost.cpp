// The real browser pane: an in-place host of the system's browser control (CLSID_WebBrowser)
// with the client site, in-place site and frame it asks for, and a DWebBrowserEvents2 sink.
#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>
#include <oleidl.h>

#include <atomic>

#include "shell/BrowserPane.h"
#include "shell/Toolkit.h"
#include "win/Gbk.h"

namespace jc {

namespace {

constexpr wchar_t kHostClass[] = L"JcBrowserHost";

// Nulls the pointer after releasing it, so a member that was never filled or is already released
// is skipped. DestroyNow depends on this to clean up a half-built pane and to run twice.
template <typename T>
void ReleaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Client site, in-place site and in-place frame in one object: the control asks the site
// for the frame's window context, and the frame has nothing of its own to offer.
class BrowserSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    // The object starts with one reference, which belongs to whoever made it; CreateNow keeps it
    // in site_. The window handle is only lent, and destroying the window stays with the pane.
    explicit BrowserSite(HWND host) : host_(host) {}
    void SetInPlaceObject(IOleInPlaceObject* object) { inPlace_ = object; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Each base has its own vtable, so every answer must be cast to the matching base.
        // IUnknown is answered through IOleClientSite each time, which keeps COM identity
        // comparisons valid. IOleWindow is a base of both the in-place site and the frame, so one
        // of them has to be named.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
            *out = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (IsEqualIID(riid, IID_IOleInPlaceFrame) || IsEqualIID(riid, IID_IOleInPlaceUIWindow))
            *out = static_cast<IOleInPlaceFrame*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is held in a local because refs_ no longer exists once the object has
        // deleted itself.
        long n = --refs_;
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** mk) override {
        if (mk) *mk = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        if (container) *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (shared by the in-place site and the frame)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
        if (!hwnd) return E_POINTER;
        *hwnd = host_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // Offers this same object as the frame and no separate document window. Position and clip are
    // both the host's whole client area: a 400 by 300 host gives {0, 0, 400, 300} twice.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                               LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
        if (frame) {
            *frame = static_cast<IOleInPlaceFrame*>(this);
            // The caller releases the frame pointer it receives; without this reference that
            // release would use up the one the pane holds.
            AddRef();
        }
        if (doc) *doc = nullptr;
        if (pos) GetClientRect(host_, pos);
        if (clip) GetClientRect(host_, clip);
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = host_;
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    // Grants the control whatever rectangle it asks for, unclipped. Before CreateNow hands over
    // the in-place object, and after DestroyNow takes it back, the request is accepted without
    // effect.
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT pos) override {
        if (inPlace_ && pos) inPlace_->SetObjectRects(pos, pos);
        return S_OK;
    }

    // IOleInPlaceUIWindow
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

    // IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE says the frame did not use the key, in line with the empty accelerator table given
    // by GetWindowContext.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    virtual ~BrowserSite() = default;
    std::atomic<long> refs_{1};
    HWND host_;
    IOleInPlaceObject* inPlace_ = nullptr;  // borrowed from the pane
};

class WebBrowserPane;

// The DWebBrowserEvents2 sink: only the top-level document's completion is reported.
class BrowserEvents : public IDispatch {
public:
    explicit BrowserEvents(WebBrowserPane* pane) : pane_(pane) {}
    // The control can hold a reference to the sink for longer than the pane lives. After this call
    // Invoke ignores events instead of reaching through a dead pointer.
    void Detach() { pane_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The event interface is a dispinterface: it adds no vtable methods to IDispatch, so the
        // same pointer serves for it.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, DIID_DWebBrowserEvents2)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        long n = --refs_;
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

private:
    virtual ~BrowserEvents() = default;
    std::atomic<long> refs_{1};
    // Borrowed, not counted; null once detached.
    WebBrowserPane* pane_;
};

class WebBrowserPane : public BrowserPane {
public:
    ~WebBrowserPane() override {
        // The control and its windows belong to the UI thread, so teardown runs there. RunOnUi
        // waits, which keeps this object alive until the work is done. After an earlier Destroy
        // there is nothing left to release.
        Toolkit::RunOnUi([&] { DestroyNow(); });
    }

    bool Create(HWND parent, int left, int top, int width, int height) override {
        bool ok = false;
        // Writing to a local through the reference capture works because RunOnUi returns only
        // after the lambda has finished.
        Toolkit::RunOnUi([&] { ok = CreateNow(parent, left, top, width, height); });
        return ok;
    }

    void Navigate(const std::string& url) override {
        Toolkit::RunOnUi([&] {
            // Before Create, or after Destroy, the request is dropped.
            if (!browser_) return;
            VARIANT target;
            VariantInit(&target);
            target.vt = VT_BSTR;
            // The variant owns this string, and VariantClear below frees it. The empty variants
            // leave flags, target frame, post data and headers at their defaults. Loading goes on
            // after Navigate2 returns; its end arrives through DocumentComplete.
            target.bstrVal = SysAllocString(Wide(url).c_str());
            VARIANT none;
            VariantInit(&none);
            browser_->Navigate2(&target, &none, &none, &none, &none);
            VariantClear(&target);
        });
    }

    void Move(int left, int top, int width, int height) override {
        Toolkit::RunOnUi([&] {
            if (!host_) return;
            MoveWindow(host_, left, top, width, height, TRUE);
            if (inPlace_) {
                // The host is placed in its parent's coordinates, the control in the host's.
                // Move(10, 20, 300, 200) puts the host at (10, 20) and gives the control {0, 0,
                // 300, 200}.
                RECT r{0, 0, width, height};
                inPlace_->SetObjectRects(&r, &r);
            }
        });
    }

    void SetVisible(bool visible) override {
        Toolkit::RunOnUi([&] {
            // SW_SHOWNA shows the pane without activating it, so the focus stays where the user
            // left it.
            if (host_) ShowWindow(host_, visible ? SW_SHOWNA : SW_HIDE);
        });
    }

    HWND Handle() const override { return host_; }

    // True means the control used up the key. This calls the control directly instead of going
    // through RunOnUi, so it belongs in the UI thread's message loop.
    bool TranslateKey(MSG& msg) override {
        // The control takes the keys through its in-place active object, as any OLE host
        // hands them on; without this a page never sees Tab, Ctrl+C, the arrows or Enter.
        return active_ && active_->TranslateAccelerator(&msg) == S_OK;
    }

    void Destroy() override {
        Toolkit::RunOnUi([&] { DestroyNow(); });
    }

    // From the sink, on the UI thread.
    void DocumentComplete(IDispatch* frame, const std::wstring& url) {
        // Frames inside a page report their own completion too: a page with two inner frames
        // raises three events, and just the page's own passes this test.
        if (!IsTopLevel(frame)) return;
        // Calling a copy lets the handler replace onDocumentComplete while it runs. Nothing of the
        // pane is touched after the call, either here or in Invoke.
        auto handler = onDocumentComplete;
        if (handler) handler(Gbk(url));
    }

private:
    static void RegisterHostClass() {
        static bool done = false;
        if (done) return;
        done = true;
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kHostClass;
        RegisterClassW(&wc);
    }

    bool CreateNow(HWND parent, int left, int top, int width, int height) {
        // A second Create on a built pane succeeds without change: the new parent and rectangle
        // are ignored.
        if (host_) return true;
        RegisterHostClass();
        host_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, left,
                                top, width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!host_) return false;
        site_ = new BrowserSite(host_);
        // Needs COM started on this thread, which Toolkit::Initialize does. On failure DestroyNow
        // removes the host window and site, so the pane is empty again and Create can be retried.
        if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&object_)))) {
            DestroyNow();
            return false;
        }
        // The site must be in place before DoVerb, because in-place activation asks it for the
        // host window and the frame.
        object_->SetClientSite(static_cast<IOleClientSite*>(site_));
        object_->SetHostNames(L"JcBrowserHost", nullptr);
        OleSetContainedObject(object_, TRUE);
        RECT r{0, 0, width, height};
        if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0, host_,
                                   &r)) ||
            FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)))) {
            DestroyNow();
            return false;
        }
        // Optional: if the control refuses, active_ stays null and TranslateKey reports each key
        // as unused.
        object_->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active_));
        if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace_)))) {
            site_->SetInPlaceObject(inPlace_);
            inPlace_->SetObjectRects(&r, &r);
        }
        // No script-error or security dialogs from pages: the panes show players, not forms.
        browser_->put_Silent(VARIANT_TRUE);
        IConnectionPointContainer* points = nullptr;
        // Events are optional as well. If any step here fails the pane still shows pages, but
        // onDocumentComplete is not called.
        if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) {
            if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_))) {
                events_ = new BrowserEvents(this);
                // Advise takes the control's own reference to the sink; the first one stays in
                // events_. A cookie of 0 marks that there is no connection to undo.
                if (FAILED(point_->Advise(events_, &cookie_))) cookie_ = 0;
            }
            points->Release();
        }
        return true;
    }

    // Takes apart whatever CreateNow managed to build. The sink goes first, so that stopping and
    // closing the control cannot call back into the pane, and the host window goes last, because
    // the control's window is its child.
    void DestroyNow() {
        if (point_) {
            if (cookie_) point_->Unadvise(cookie_);
            cookie_ = 0;
            ReleaseAndClear(point_);
        }
        if (events_) {
            events_->Detach();
            ReleaseAndClear(events_);
        }
        if (browser_) browser_->Stop();
        ReleaseAndClear(browser_);
        ReleaseAndClear(active_);
        if (inPlace_) {
            inPlace_->InPlaceDeactivate();
            // The site's borrowed pointer is cleared before the reference behind it is given up,
            // so a late OnPosRectChange finds null.
            if (site_) site_->SetInPlaceObject(nullptr);
        }
        ReleaseAndClear(inPlace_);
        if (object_) {
            object_->Close(OLECLOSE_NOSAVE);
            // Makes the control let go of the site before the pane drops its own reference to it.
            object_->SetClientSite(nullptr);
        }
        ReleaseAndClear(object_);
        ReleaseAndClear(site_);
        // Destroying the parent window destroys this child with it, so the handle may already be
        // dead.
        if (host_ && IsWindow(host_)) DestroyWindow(host_);
        host_ = nullptr;
    }

    // COM promises one fixed pointer per object only for IUnknown. The event's IDispatch and
    // browser_ may differ as pointers and still be the same object, so both are asked for IUnknown
    // before comparing.
    bool IsTopLevel(IDispatch* frame) const {
        if (!frame || !browser_) return false;
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        bool same = a && a == b;
        if (a) a->Release();
        if (b) b->Release();
        return same;
    }

    HWND host_ = nullptr;
    BrowserSite* site_ = nullptr;
    IOleObject* object_ = nullptr;
    IOleInPlaceObject* inPlace_ = nullptr;
    IOleInPlaceActiveObject* active_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    BrowserEvents* events_ = nullptr;
    DWORD cookie_ = 0;
};

HRESULT STDMETHODCALLTYPE BrowserEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                                EXCEPINFO*, UINT*) {
    // Other events, and any that arrive after Detach, are acknowledged and dropped. The count
    // check covers the two arguments read below.
    if (id != DISPID_DOCUMENTCOMPLETE || !pane_ || !params || params->cArgs < 2) return S_OK;
    // Arguments arrive last first: rgvarg[1] is the frame, rgvarg[0] the URL (by reference).
    VARIANT& frameArg = params->rgvarg[1];
    VARIANT& urlArg = params->rgvarg[0];
    // Any other type leaves the frame null, which IsTopLevel rejects.
    IDispatch* frame = frameArg.vt == VT_DISPATCH ? frameArg.pdispVal : nullptr;
    std::wstring url;
    const VARIANT* u = &urlArg;
    // Follows one level of reference to the real value. If no string is found there, the
    // completion is still reported, with an empty URL.
    if (u->vt == (VT_BYREF | VT_VARIANT) && u->pvarVal) u = u->pvarVal;
    if (u->vt == VT_BSTR && u->bstrVal) url = u->bstrVal;
    pane_->DocumentComplete(frame, url);
    return S_OK;
}

}  // namespace

// The pane starts empty; its window and control come into being with Create.
std::unique_ptr<BrowserPane> MakeWebBrowserPane() { return std::make_unique<WebBrowserPane>(); }

}  // namespace jc
