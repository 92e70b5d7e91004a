// CWindow: registers a uniquely named window class per showing of a form and
// creates the form's window and controls, scaled from 96-DPI units.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>

class CWindow {
public:
    // A new object holding one reference; nullptr when it cannot be made.
    static CWindow* create();

    ULONG addRef();
    ULONG release();

    std::string cwindowGetClassName() const;
    void cwindowSetClassName(std::string_view name);
    HWND cwindowCreateWindow(HWND parent, const char* caption, int x, int y, int width, int height,
                             DWORD style, DWORD exStyle, WNDPROC proc, bool noScale);
    void cwindowCenter(HWND window, HWND reference);
    BOOL cwindowSetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                             UINT flags, bool noScale);
    HWND cwindowGetHandle() const;
    void cwindowSetHandle(HWND window);
    HFONT cwindowCreateFont(const char* face, int size, int weight, bool italic, bool underline,
                            bool strikeOut, BYTE charset, bool noScale);
    void cwindowSetBigIcon(HICON icon);
    void cwindowSetSmallIcon(HICON icon);
    DWORD cwindowGetClassStyle();
    void cwindowSetClassStyle(DWORD style);
    HBRUSH cwindowGetClassBrush();
    void cwindowSetClassBrush(HBRUSH brush);
    float cwindowGetDpi() const;
    void cwindowSetDpi(float dpi);
    float cwindowGetScaleX() const;
    void cwindowSetScaleX(float ratio);
    float cwindowGetScaleY() const;
    void cwindowSetScaleY(float ratio);
    HWND cwindowAddControl(const char* className, HWND parent, int id, const char* caption,
                           int x, int y, int width, int height, DWORD style, DWORD exStyle,
                           void* createParam, WNDPROC subclassProc, bool noScale);
    HWND cwindowAddTooltip(HWND control, const char* tipText, bool balloon, bool centre);

private:
    CWindow();
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    std::atomic<ULONG> refs_{1};
    HWND window_ = nullptr;
    HINSTANCE instance_ = nullptr;
    HFONT defaultFont_ = nullptr;
    int dpi_ = 96;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    ATOM classAtom_ = 0;
    int defaultFontSize_ = 0;
    char className_[260] = {};
    char defaultFontFace_[32] = {};
};

// Holds one reference and releases it when it goes out of scope.
class CWindowRef {
public:
    CWindowRef() = default;
    explicit CWindowRef(CWindow* adopted) : p_(adopted) {}
    CWindowRef(CWindowRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    CWindowRef& operator=(CWindowRef&& o) noexcept
    {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ~CWindowRef() { reset(); }
    void reset()
    {
        if (p_)
            p_->release();
        p_ = nullptr;
    }
    CWindow* get() const { return p_; }
    CWindow* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    CWindow* p_ = nullptr;
};

// A value in 96-DPI units scaled by a ratio, halves to even.
int cwindowScale(int value, float ratio);

// Registers "base:count" (or "CWindowClass:count"); 0 on failure. The
// registered name is returned through registeredName when given.
ATOM cwindowRegisterClass(const char* baseName, HINSTANCE instance, WNDPROC proc,
                          std::string* registeredName = nullptr);
// The object creating the window, with a reference added; nullptr when none.
CWindow* cwindowFromCreateParams(const CREATESTRUCTA* cs);
// The object stored in the class of the window's root owner, with a reference added.
CWindow* cwindowFromWindow(HWND window);
LRESULT CALLBACK cwindowDefaultProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

// Unregisters the classes whose objects were released while their window
// still lived, once those windows are gone. Cheap when nothing is waiting.
void cwindowSweepClasses();
// How many classes registered here are still registered (waiting ones included).
int cwindowLiveClassCount();
