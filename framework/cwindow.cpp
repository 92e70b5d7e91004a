/*
 * Registers a uniquely named window class for each CWindow, creates its top-level window and child
 * controls with sizes scaled from 96-DPI units, and makes fonts sized for the screen.
 * cwindowCreateWindow registers the class and passes the object through the creation parameters,
 * so cwindowFromCreateParams can find it during WM_CREATE. It then stores the object in the
 * class's extra bytes for cwindowFromWindow. Objects are reference counted. The destructor
 * unregisters the class, or, while the window still lives, queues it in a shared list that
 * cwindowSweepClasses empties later under the lock used by registration.
 */
#include "cwindow.h"

#include "controls.h"
#include "fw_base.h"
#include "sysinfo.h"

#include <commctrl.h>

#include <mutex>
#include <set>
#include <vector>

namespace {

// Registration state shared by every thread that builds windows: the count
// that makes names unique, the name buffer, and the classes still alive.
std::mutex registrationLock;
// Grows only after a successful registration, so the next attempt after a failure reuses the same
// number.
unsigned registrationCount = 0;
// Shared output buffer for the name being registered; only touched while registrationLock is held.
char classNameBuffer[255];
// Every class registered here and not yet unregistered, keyed by name and module;
// cwindowLiveClassCount reports its size.
std::set<std::pair<std::string, HINSTANCE>> liveClasses;
// Classes whose owning object died while a window of the class still existed; each entry also
// stays in liveClasses until the sweep removes it.
std::vector<std::pair<std::string, HINSTANCE>> waitingClasses;
// Mirrors whether waitingClasses is non-empty, so cwindowSweepClasses can skip the lock when
// nothing waits.
std::atomic<bool> classesWaiting{false};

// Caller holds registrationLock. An entry leaves both collections when unregistering succeeds or
// the class no longer exists. Any other failure, such as a window of the class still existing,
// keeps it for the next sweep.
void sweepLocked()
{
    for (auto it = waitingClasses.begin(); it != waitingClasses.end();) {
        if (UnregisterClassA(it->first.c_str(), it->second)) {
            liveClasses.erase(*it);
            it = waitingClasses.erase(it);
        } else if (GetLastError() == ERROR_CLASS_DOES_NOT_EXIST) {
            liveClasses.erase(*it);
            it = waitingClasses.erase(it);
        } else {
            ++it;
        }
    }
    classesWaiting = !waitingClasses.empty();
}

// True when osVersionNumber reports 6.0 or higher; picks the default face and point size.
bool defaultFontIsNew() { return osVersionNumber() >= 6.0; }

} // namespace

int cwindowScale(int value, float ratio)
{
    // Multiplies in double before rounding, e.g. 100 at ratio 1.25 gives 125 pixels.
    return static_cast<int>(roundHalfEven(static_cast<double>(value) * static_cast<double>(ratio)));
}

CWindow* CWindow::create()
{
    // Returns nullptr rather than throwing when allocation fails; the new object starts with one
    // reference.
    return new (std::nothrow) CWindow();
}

CWindow::CWindow()
{
    // The module that registers the class and owns the window; the destructor unregisters with the
    // same handle.
    instance_ = GetModuleHandleA(nullptr);
    // A negative DPI makes cwindowSetDpi read the screen's, so the scale ratios are set before any
    // window is made.
    cwindowSetDpi(-1.0f);
    if (!defaultFontFace_[0])
        copyCut(defaultFontFace_, sizeof defaultFontFace_, defaultFontIsNew() ? "Segoe UI" : "Tahoma");
    if (!defaultFontSize_)
        defaultFontSize_ = defaultFontIsNew() ? 9 : 8;
    // Once per program: every form and every font makes an object.
    static std::once_flag commonControls;
    // The common control classes are registered once for the process, however many objects are
    // built on however many threads.
    std::call_once(commonControls, [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, 0x7FFF};
        InitCommonControlsEx(&icc);
    });
}

CWindow::~CWindow()
{
    // The default font belongs to this object, unlike the fonts shared between forms.
    if (defaultFont_)
        DeleteObject(defaultFont_);
    // Nothing was registered when creation never ran or failed.
    if (!className_[0] || !classAtom_)
        return;
    std::lock_guard<std::mutex> lock(registrationLock);
    std::pair<std::string, HINSTANCE> key{className_, instance_};
    // Unregistering fails while any window of the class exists. That is the case for a modeless
    // form whose object is released while the form is shown.
    if (UnregisterClassA(className_, instance_)) {
        liveClasses.erase(key);
        return;
    }
    // The window still lives (a modeless form): forget the object in its
    // class and unregister the class as soon as the window is gone.
    if (IsWindow(window_))
        SetClassLongPtrA(window_, 0, 0);
    // The entry stays in liveClasses; the sweep run by the message loops unregisters it once the
    // window is gone.
    waitingClasses.push_back(key);
    classesWaiting = true;
}

ULONG CWindow::addRef() { return ++refs_; }

ULONG CWindow::release()
{
    // Returns the new count. The object is deleted by the call that reaches zero, so the caller
    // must not use it after that call.
    ULONG n = --refs_;
    if (n == 0)
        delete this;
    return n;
}

std::string CWindow::cwindowGetClassName() const { return className_; }

void CWindow::cwindowSetClassName(std::string_view name)
{
    // Sets the base for the next registration; after cwindowCreateWindow it holds the full
    // registered name.
    copyCut(className_, sizeof className_, name);
}

ATOM cwindowRegisterClass(const char* baseName, HINSTANCE instance, WNDPROC proc, std::string* registeredName)
{
    std::lock_guard<std::mutex> lock(registrationLock);
    // Drains the waiting list first, so classes of destroyed windows do not pile up across
    // showings.
    if (classesWaiting)
        sweepLocked();
    // A null or empty base falls back to the fixed name; with the count at 3 and base "Main" the
    // class becomes "Main:3".
    std::string name = (baseName && *baseName) ? baseName : "CWindowClass";
    name += ':';
    name += std::to_string(registrationCount);
    copyCut(classNameBuffer, sizeof classNameBuffer, name);

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc ? proc : cwindowDefaultProc;
    // The extra class bytes hold the owning CWindow pointer at offset 0. It is written after
    // creation and cleared by the destructor while the window lives.
    wc.cbClsExtra = 8;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // The system colour index plus one is how a system colour is given as a class brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = classNameBuffer;
    ATOM atom = RegisterClassExA(&wc);
    if (atom) {
        ++registrationCount;
        liveClasses.insert({classNameBuffer, instance});
        if (registeredName)
            *registeredName = classNameBuffer;
    }
    return atom;
}

void cwindowSweepClasses()
{
    // Reads the atomic flag without the lock; an entry queued just after this check is drained by
    // the next sweep or registration.
    if (!classesWaiting)
        return;
    std::lock_guard<std::mutex> lock(registrationLock);
    sweepLocked();
}

int cwindowLiveClassCount()
{
    std::lock_guard<std::mutex> lock(registrationLock);
    return static_cast<int>(liveClasses.size());
}

HWND CWindow::cwindowCreateWindow(HWND parent, const char* caption, int x, int y, int width, int height,
                                  DWORD style, DWORD exStyle, WNDPROC proc, bool noScale)
{
    // One window per object: a second call returns nullptr and registers nothing.
    if (window_)
        return nullptr;
    // A zero width asks the system for a default size. A zero x together with it also asks for a
    // default position.
    if (width == 0) {
        width = CW_USEDEFAULT;
        if (x == 0)
            x = CW_USEDEFAULT;
    }
    std::string registered;
    classAtom_ = cwindowRegisterClass(className_, instance_, proc, &registered);
    if (!classAtom_)
        return nullptr;
    // className_ now holds the registered name, which the destructor needs in order to unregister.
    copyCut(className_, sizeof className_, registered);

    // Both 0 and all bits set select the default overlapped, clipping style; the extended style
    // follows the same rule.
    if (style == 0 || style == 0xFFFFFFFFu)
        style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (exStyle == 0 || exStyle == 0xFFFFFFFFu)
        exStyle = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;

    if (!defaultFont_)
        defaultFont_ = cwindowCreateFont(defaultFontFace_, defaultFontSize_, 400, false, false, false,
                                         DEFAULT_CHARSET, false);
    if (!noScale) {
        // CW_USEDEFAULT passes through unscaled, because scaling it would turn the request into a
        // real coordinate.
        auto scale = [](int v, float r) { return v == CW_USEDEFAULT ? v : cwindowScale(v, r); };
        x = scale(x, scaleX_);
        width = scale(width, scaleX_);
        y = scale(y, scaleY_);
        height = scale(height, scaleY_);
    }
    // lpCreateParams receives the address of this local pointer. That address stays valid because
    // WM_CREATE is sent before CreateWindowExA returns, and cwindowFromCreateParams reads the
    // pointer through it.
    CWindow* self = this;
    HWND hwnd = CreateWindowExA(exStyle, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(classAtom_)),
                                caption ? caption : "", style, x, y, width, height, parent, nullptr,
                                instance_, &self);
    if (!hwnd)
        return nullptr;
    // Until this point the class slot is zero, so code running during WM_CREATE must use the
    // creation parameters instead of cwindowFromWindow.
    SetClassLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(this));
    char actual[256] = {};
    if (GetClassNameA(hwnd, actual, sizeof actual))
        copyCut(className_, sizeof className_, actual);
    // Sends the default font to the window itself; its child windows are not changed by this
    // message.
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont_), FALSE);
    window_ = hwnd;
    return hwnd;
}

void CWindow::cwindowCenter(HWND window, HWND reference)
{
    // A null window means this object's own window.
    if (!window)
        window = window_;
    RECT wr;
    if (!GetWindowRect(window, &wr))
        return;
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    RECT work;
    // Uses the work area, which leaves out the taskbar; if it cannot be read, the full screen size
    // is used.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT ref = work;
    if (reference)
        GetWindowRect(reference, &ref);
    POINT p;
    // Centres on the reference and then clamps into the work area: a 400-pixel window in a 0..1920
    // work area with no reference lands at x 760.
    p.x = ref.left + ((ref.right - ref.left) - w) / 2;
    if (p.x < work.left)
        p.x = work.left;
    else if (p.x + w > work.right)
        p.x = work.right - w;
    p.y = ref.top + ((ref.bottom - ref.top) - h) / 2;
    if (p.y < work.top)
        p.y = work.top;
    else if (p.y + h > work.bottom)
        p.y = work.bottom - h;
    // A child window is positioned in its parent's client coordinates, so the screen point is
    // converted relative to the reference.
    if ((GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && reference)
        ScreenToClient(reference, &p);
    SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CWindow::cwindowSetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                                  UINT flags, bool noScale)
{
    // Unlike cwindowCreateWindow, this scales every value, including any CW_USEDEFAULT.
    if (!noScale) {
        x = cwindowScale(x, scaleX_);
        width = cwindowScale(width, scaleX_);
        y = cwindowScale(y, scaleY_);
        height = cwindowScale(height, scaleY_);
    }
    return SetWindowPos(window, insertAfter, x, y, width, height, flags);
}

HWND CWindow::cwindowGetHandle() const { return window_; }

void CWindow::cwindowSetHandle(HWND window)
{
    // Never replaces a handle already set, whether by creation or by an earlier call.
    if (!window_)
        window_ = window;
}

HFONT CWindow::cwindowCreateFont(const char* face, int size, int weight, bool italic, bool underline,
                                 bool strikeOut, BYTE charset, bool noScale)
{
    HDC screen = GetDC(nullptr);
    // The screen's vertical logical DPI, with 96 when the screen DC or the value is unavailable.
    int logPixelsY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (logPixelsY <= 0)
        logPixelsY = 96;
    // Scales the point size by this object's DPI against the screen's in integer arithmetic: 9
    // points at dpi_ 144 on a 96 screen becomes 13.
    if (!noScale)
        size = size * dpi_ / logPixelsY;
    LOGFONTA lf{};
    // A negative height asks for the character height without internal leading; 13 points at 96
    // DPI gives about -17.
    lf.lfHeight = -MulDiv(size, logPixelsY, 72);
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfStrikeOut = strikeOut ? 1 : 0;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    copyCut(lf.lfFaceName, sizeof lf.lfFaceName, face ? face : "");
    return CreateFontIndirectA(&lf);
}

void CWindow::cwindowSetBigIcon(HICON icon)
{
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void CWindow::cwindowSetSmallIcon(HICON icon)
{
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

DWORD CWindow::cwindowGetClassStyle()
{
    // Class values are shared by every window of the class, though each registration here serves
    // one object.
    return window_ ? static_cast<DWORD>(GetClassLongPtrA(window_, GCL_STYLE)) : 0;
}

void CWindow::cwindowSetClassStyle(DWORD style)
{
    if (window_)
        SetClassLongPtrA(window_, GCL_STYLE, style);
}

HBRUSH CWindow::cwindowGetClassBrush()
{
    return window_ ? reinterpret_cast<HBRUSH>(GetClassLongPtrA(window_, GCLP_HBRBACKGROUND)) : nullptr;
}

void CWindow::cwindowSetClassBrush(HBRUSH brush)
{
    if (!window_)
        return;
    SetClassLongPtrA(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
    // Changing the class brush does not repaint by itself, so the whole window is invalidated and
    // repainted at once.
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
}

float CWindow::cwindowGetDpi() const { return static_cast<float>(dpi_); }

void CWindow::cwindowSetDpi(float dpi)
{
    // Rounds to a whole DPI. Any negative value, such as the -1 the constructor passes, reads the
    // screen's horizontal DPI instead.
    dpi_ = static_cast<int>(roundHalfEven(dpi));
    if (dpi_ < 0) {
        HDC screen = GetDC(nullptr);
        dpi_ = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        dpi = static_cast<float>(dpi_);
    }
    // Both ratios follow from the DPI: 144 gives 1.5. The per-axis setters can change them
    // afterwards.
    scaleX_ = scaleY_ = dpi / 96.0f;
}

float CWindow::cwindowGetScaleX() const { return scaleX_; }
void CWindow::cwindowSetScaleX(float ratio) { scaleX_ = ratio; }
float CWindow::cwindowGetScaleY() const { return scaleY_; }
void CWindow::cwindowSetScaleY(float ratio) { scaleY_ = ratio; }

HWND CWindow::cwindowAddControl(const char* className, HWND parent, int id, const char* caption,
                                int x, int y, int width, int height, DWORD style, DWORD exStyle,
                                void* createParam, WNDPROC subclassProc, bool noScale)
{
    // A null parent places the control on this object's window.
    if (!parent)
        parent = window_;
    if (!noScale) {
        x = cwindowScale(x, scaleX_);
        width = cwindowScale(width, scaleX_);
        y = cwindowScale(y, scaleY_);
        height = cwindowScale(height, scaleY_);
    }
    // All bits set picks a visible tab-stop child. Any other style is forced to be a child, but it
    // stays hidden unless WS_VISIBLE is given.
    style = (style == 0xFFFFFFFFu) ? (WS_CHILD | WS_VISIBLE | WS_TABSTOP) : (style | WS_CHILD);
    if (exStyle == 0xFFFFFFFFu)
        exStyle = 0;
    // For a child window, the menu argument carries the control id.
    HWND control = CreateWindowExA(exStyle, className, caption ? caption : "", style, x, y, width, height,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_,
                                   createParam);
    if (control && subclassProc) {
        // The replaced procedure is kept in a window property, so the subclass procedure can
        // forward to it.
        WNDPROC old = controlSubclass(control, subclassProc);
        SetPropA(control, "OLDWNDPROC", reinterpret_cast<HANDLE>(old));
    }
    return control;
}

HWND CWindow::cwindowAddTooltip(HWND control, const char* tipText, bool balloon, bool centre)
{
    if (!control)
        return nullptr;
    // Owned by the control's top-level window, so the tip goes with the form.
    HWND owner = GetAncestor(control, GA_ROOT);
    // TTS_ALWAYSTIP shows the tip even when the form is inactive; TTS_NOPREFIX keeps ampersands as
    // typed.
    DWORD style = WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | (balloon ? TTS_BALLOON : 0);
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance_, nullptr);
    if (!tip)
        return nullptr;
    SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    char text[80];
    // The tooltip copies the text when the tool is added, so a stack buffer is enough.
    copyCut(text, sizeof text, tipText ? tipText : "");
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    // TTF_SUBCLASS lets the tooltip watch the control's mouse messages. Without TTF_IDISHWND, the
    // tool is the control's client rectangle at its current size.
    ti.uFlags = TTF_SUBCLASS | (centre ? TTF_CENTERTIP : 0);
    ti.hwnd = control;
    ti.uId = 0;
    GetClientRect(control, &ti.rect);
    ti.hinst = instance_;
    ti.lpszText = text;
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    return tip;
}

CWindow* cwindowFromCreateParams(const CREATESTRUCTA* cs)
{
    if (!cs || !cs->lpCreateParams)
        return nullptr;
    // lpCreateParams points at the pointer passed by cwindowCreateWindow, not at the object
    // itself. The caller must release the added reference, as CWindowRef does.
    CWindow* w = *static_cast<CWindow* const*>(cs->lpCreateParams);
    if (w)
        w->addRef();
    return w;
}

CWindow* cwindowFromWindow(HWND window)
{
    if (!window)
        return nullptr;
    // The object is stored only in the class of the window it created, so children and owned
    // windows first climb to their root owner.
    HWND root = GetAncestor(window, GA_ROOTOWNER);
    if (!root)
        return nullptr;
    CWindow* w = reinterpret_cast<CWindow*>(GetClassLongPtrA(root, 0));
    if (w)
        w->addRef();
    return w;
}

LRESULT CALLBACK cwindowDefaultProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SYSCOMMAND:
        // The low four bits of the command are used by the system, hence the mask. Closing from
        // the system menu becomes WM_CLOSE, so one handler covers every way of closing.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_COMMAND:
        // A Cancel button click closes the window, the same as the system menu.
        if (LOWORD(wp) == IDCANCEL && HIWORD(wp) == BN_CLICKED) {
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_DESTROY:
        // Destroying the window ends the thread's message loop with exit code 0.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wp, lp);
}
