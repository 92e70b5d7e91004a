/*
 * Wraps single Win32 control messages, most of them guarded by an IsWindow check, for buttons,
 * combo and list boxes, tabs, list and tree views, rich edits and fonts. Tags are zero-terminated
 * heap blocks kept as window properties. They are replaced by tagSet and freed by controlFreeTags,
 * which should run when the window is destroyed. Combo and list box item texts are read in Unicode
 * straight from the class's own procedure. controlSubclass places an item reader in front of each
 * ANSI subclass, so the chain runs reader, subclass, then the procedure it replaced. Font texts
 * are parsed into a FontSpec and then turned into an HFONT through a temporary CWindow.
 */
#include "controls.h"

#include "cwindow.h"
#include "fw_base.h"

#include <richedit.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// ---- generic controls ----------------------------------------------------------

void controlEnable(HWND w)
{
    if (IsWindow(w))
        EnableWindow(w, TRUE);
}

void controlDisable(HWND w)
{
    if (IsWindow(w))
        EnableWindow(w, FALSE);
}

BOOL controlShow(HWND w, int showCmd) { return IsWindow(w) ? ShowWindow(w, showCmd) : 0; }

void controlSetFocus(HWND w)
{
    if (IsWindow(w))
        SetFocus(w);
}

void controlPassFocus(HWND from, HWND to)
{
    HWND focus = GetFocus();
    // The focus may sit on a child of `from`, such as the edit inside a combo box, so IsChild
    // counts that as well. Nothing happens when the focus is elsewhere or either handle is gone.
    if (focus && IsWindow(from) && IsWindow(to) && (focus == from || IsChild(from, focus)))
        SetFocus(to);
}

BOOL controlMove(HWND w, int x, int y)
{
    // SWP_NOSIZE makes the zero width and height be ignored, and SWP_NOZORDER keeps the stacking
    // order.
    return IsWindow(w) ? SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE) : 0;
}

BOOL controlResize(HWND w, int width, int height)
{
    // SWP_NOMOVE makes the zero position be ignored, so only the size changes.
    return IsWindow(w) ? SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE) : 0;
}

BOOL controlGetSize(HWND w, int* width, int* height)
{
    if (!IsWindow(w))
        return 0;
    RECT r;
    // GetWindowRect gives the outer rectangle, frame included, so these are outer sizes. Either
    // out pointer may be null to skip it.
    BOOL ok = GetWindowRect(w, &r);
    if (ok) {
        if (width)
            *width = r.right - r.left;
        if (height)
            *height = r.bottom - r.top;
    }
    return ok;
}

std::string controlGetText(HWND w)
{
    if (!IsWindow(w))
        return "";
    int len = GetWindowTextLengthA(w);
    if (len <= 0)
        return "";
    // One extra character gives room for the terminator. The string is then cut to the count
    // GetWindowTextA reports, so it never ends in spare zeros and is empty if that call fails.
    std::string s(static_cast<std::size_t>(len) + 1, '\0');
    int got = GetWindowTextA(w, s.data(), len + 1);
    s.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return s;
}

std::string editGetText(HWND w) { return controlGetText(w); }

void controlSetText(HWND w, const std::string& text)
{
    if (IsWindow(w))
        SetWindowTextA(w, text.c_str());
}

int editSetText(HWND w, const std::string& text)
{
    controlSetText(w, text);
    // Always 0, whatever happened.
    return 0;
}

void controlSetCheck(HWND button, int flag)
{
    if (IsWindow(button))
        SendMessageA(button, BM_SETCHECK, flag ? BST_CHECKED : BST_UNCHECKED, 0);
}

int checkBoxIsChecked(HWND button)
{
    // An indeterminate check box counts as unchecked, and so does a handle that is not a window.
    return IsWindow(button) && SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

int radioIsChecked(HWND button) { return checkBoxIsChecked(button); }

void radioGroupCheck(HWND dialog, int firstId, int lastId, int checkId)
{
    // The bounds are put in order, so callers may pass the ids either way round: 1005 and 1001
    // give the range 1001 to 1005.
    CheckRadioButton(dialog, firstId < lastId ? firstId : lastId, firstId < lastId ? lastId : firstId, checkId);
}

// ---- tags ------------------------------------------------------------------------

static void tagSet(HWND w, const char* prop, const std::string& text)
{
    if (!IsWindow(w))
        return;
    // The old block is freed before the new one is stored, so setting a tag again does not leak
    // the earlier one.
    if (HANDLE old = GetPropA(w, prop))
        HeapFree(GetProcessHeap(), 0, old);
    std::size_t n = text.size() + 1;
    // HEAP_ZERO_MEMORY supplies the terminator. For "abc", n is 4 and only 3 bytes are copied, so
    // the fourth stays zero.
    auto* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n));
    if (!block) {
        // The old block is already freed at this point, so the property is removed rather than
        // left pointing at freed memory.
        RemovePropA(w, prop);
        return;
    }
    std::memcpy(block, text.data(), text.size());
    SetPropA(w, prop, block);
}

static std::string tagGet(HWND w, const char* prop)
{
    if (!IsWindow(w))
        return "";
    const char* block = static_cast<const char*>(GetPropA(w, prop));
    // A window with no tag reads as "". A tag text holding a zero byte reads back only up to that
    // byte.
    return block ? block : "";
}

void controlSetTag(HWND w, const std::string& text) { tagSet(w, "WNDDATA_TAG", text); }
void controlSetTag2(HWND w, const std::string& text) { tagSet(w, "WNDDATA_TAG2", text); }
std::string controlGetTag(HWND w) { return tagGet(w, "WNDDATA_TAG"); }
std::string controlGetTag2(HWND w) { return tagGet(w, "WNDDATA_TAG2"); }

void controlFreeTags(HWND w)
{
    // These are the same property names tagSet uses. RemovePropA hands back the block, which is
    // then freed; a tag that was never set is skipped.
    for (const char* prop : {"WNDDATA_TAG", "WNDDATA_TAG2"}) {
        if (HANDLE block = RemovePropA(w, prop))
            HeapFree(GetProcessHeap(), 0, block);
    }
}

// ---- combo boxes and list boxes ------------------------------------------------------

LRESULT comboAddString(HWND c, const std::string& t) { return SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str())); }
// Unlike comboSetCurSel, there is no window check here.
LRESULT comboSetCurSelRaw(HWND c, int i) { return SendMessageA(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0); }
LRESULT comboSetItemData(HWND c, int i, LPARAM v) { return SendMessageA(c, CB_SETITEMDATA, static_cast<WPARAM>(i), v); }

int comboAddItem(HWND c, const std::string& t)
{
    // Returns -1 when the handle is not a window; otherwise CB_ADDSTRING's index or its negative
    // error value.
    return IsWindow(c) ? static_cast<int>(comboAddString(c, t)) : -1;
}

int comboGetCount(HWND c) { return IsWindow(c) ? static_cast<int>(SendMessageA(c, CB_GETCOUNT, 0, 0)) : -1; }
int comboGetCurSel(HWND c) { return IsWindow(c) ? static_cast<int>(SendMessageA(c, CB_GETCURSEL, 0, 0)) : -1; }
int comboSetCurSel(HWND c, int i) { return IsWindow(c) ? static_cast<int>(comboSetCurSelRaw(c, i)) : -1; }

// An item of a combo or list box asked of the class's own Unicode procedure,
// past any subclass, into a buffer of the item's length. Wine hands item
// texts between an ANSI procedure and a Unicode one through a buffer of 512
// characters on its own stack, so a longer item (a long target, a trace line
// that names it) overran it. The item's length in characters, or the box's
// error value.
static LRESULT itemTextWide(HWND w, UINT lenMsg, UINT textMsg, WPARAM index, std::wstring& text)
{
    // Cleared first, so every early return leaves the text empty.
    text.clear();
    // The class procedure is unchanged by SetWindowLongPtr subclassing. Calling it skips both the
    // subclass and itemReadProc, which would otherwise call back into this function without end.
    const auto own = reinterpret_cast<WNDPROC>(GetClassLongPtrW(w, GCLP_WNDPROC));
    if (!own)
        return LB_ERR;
    LRESULT len = CallWindowProcW(own, w, lenMsg, index, 0);
    // 0 means an empty item and a negative value is the box's error for a bad index; both are
    // passed back unchanged.
    if (len <= 0)
        return len;
    std::vector<wchar_t> wide(static_cast<std::size_t>(len) + 1, L'\0');
    LRESULT got = CallWindowProcW(own, w, textMsg, index, reinterpret_cast<LPARAM>(wide.data()));
    if (got < 0)
        return got;
    // wcsnlen stops at the reported length, so the text never runs past the buffer. The returned
    // count is the actual length, which can be shorter than the one reported.
    text.assign(wide.data(), wcsnlen(wide.data(), wide.size() - 1));
    return static_cast<LRESULT>(text.size());
}

static std::string itemText(HWND w, UINT lenMsg, UINT textMsg, int index)
{
    if (!IsWindow(w))
        return "";
    std::wstring wide;
    // An empty item and an error both give "".
    if (itemTextWide(w, lenMsg, textMsg, static_cast<WPARAM>(index), wide) <= 0)
        return "";
    const int chars = static_cast<int>(wide.size());
    // The first call sizes the output in bytes and the second converts. Passing the character
    // count means no terminator is written. Characters outside the ANSI code page come back as the
    // default character.
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), chars, s.data(), bytes, nullptr, nullptr);
    return s;
}

namespace {

// The procedure that an item reader passes every other message on to.
constexpr const char* kItemReadNext = "ITEMREADNEXT";

// Sits in front of a box's ANSI subclass. Other programs (screen readers,
// automation) read items in Unicode, and handed to the ANSI subclass each
// read went through Wine's 512-character buffers; here the box's own
// procedure answers them, and an item of any length reads back whole.
template <UINT lenMsg, UINT textMsg>
LRESULT CALLBACK itemReadProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // The length message is always answered here. The text message is answered only with a buffer;
    // one with a null buffer goes on down the chain.
    if (msg == lenMsg || (msg == textMsg && lp)) {
        std::wstring text;
        LRESULT r = itemTextWide(w, lenMsg, textMsg, wp, text);
        // Copies the text and its terminator, so the caller's buffer must hold the length answered
        // for lenMsg plus one character, as it would for the box itself.
        if (msg == textMsg && r >= 0)
            std::memcpy(reinterpret_cast<wchar_t*>(lp), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        return r;
    }
    // The next procedure is read before the property goes, so WM_DESTROY still reaches the
    // subclass.
    const auto next = reinterpret_cast<WNDPROC>(GetPropA(w, kItemReadNext));
    if (msg == WM_DESTROY)
        RemovePropA(w, kItemReadNext);
    return next ? CallWindowProcW(next, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// The item reader of a list or combo box whose items are texts (an
// owner-drawn one may keep data instead); none for other controls.
WNDPROC itemReaderFor(HWND w)
{
    // Class names longer than 31 characters are cut and then match neither class.
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    // Owner-drawn boxes without the has-strings style keep item data, not texts, so they get no
    // reader.
    if (lstrcmpiA(name, "ListBox") == 0 &&
        (!(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS)))
        return itemReadProc<LB_GETTEXTLEN, LB_GETTEXT>;
    if (lstrcmpiA(name, "ComboBox") == 0 &&
        (!(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS)))
        return itemReadProc<CB_GETLBTEXTLEN, CB_GETLBTEXT>;
    return nullptr;
}

} // namespace

WNDPROC controlSubclass(HWND control, WNDPROC subclassProc)
{
    // The subclass is installed through the ANSI setter, so the system treats it as an ANSI
    // procedure.
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
    // A reader is added only if the swap returned a previous procedure and the control is a text
    // list or combo box.
    if (WNDPROC reader = previous ? itemReaderFor(control) : nullptr) {
        // The subclass just installed is read back with the W getter, so CallWindowProcW in
        // itemReadProc can pass messages on to it.
        SetPropA(control, kItemReadNext, reinterpret_cast<HANDLE>(GetWindowLongPtrW(control, GWLP_WNDPROC)));
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(reader));
    }
    // The procedure that was there before the subclass, not the reader, so the caller's subclass
    // chains to it as usual.
    return previous;
}

// Goes through itemText, not an ANSI CB_GETLBTEXT.
std::string comboGetItemText(HWND c, int i) { return itemText(c, CB_GETLBTEXTLEN, CB_GETLBTEXT, i); }

void comboReset(HWND c)
{
    if (IsWindow(c))
        SendMessageA(c, CB_RESETCONTENT, 0, 0);
}

int listBoxAdd(HWND l, const std::string& t)
{
    // Returns -1 when the handle is not a window. A sorted box puts the item in order, and the
    // returned index is where it landed.
    return IsWindow(l) ? static_cast<int>(SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()))) : -1;
}

int listBoxCount(HWND l) { return IsWindow(l) ? static_cast<int>(SendMessageA(l, LB_GETCOUNT, 0, 0)) : -1; }
std::string listBoxItemText(HWND l, int i) { return itemText(l, LB_GETTEXTLEN, LB_GETTEXT, i); }

int listBoxSetCurSel(HWND l, int i)
{
    return IsWindow(l) ? static_cast<int>(SendMessageA(l, LB_SETCURSEL, static_cast<WPARAM>(i), 0)) : -1;
}

// Unlike listBoxSetCurSel, there is no window check.
LRESULT listBoxSelect(HWND l, int i) { return SendMessageA(l, LB_SETCURSEL, static_cast<WPARAM>(i), 0); }

// ---- tabs ----------------------------------------------------------------------

LRESULT tabAdjustRect(HWND t, BOOL larger, RECT* r) { return SendMessageA(t, TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(r)); }
LRESULT tabGetItem(HWND t, int i, TCITEMA* item) { return SendMessageA(t, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)); }
LRESULT tabInsertItem(HWND t, int i, const TCITEMA* item) { return SendMessageA(t, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)); }
LRESULT tabSetCurSel(HWND t, int i) { return SendMessageA(t, TCM_SETCURSEL, static_cast<WPARAM>(i), 0); }
LRESULT tabGetCurSel(HWND t) { return SendMessageA(t, TCM_GETCURSEL, 0, 0); }
// MAKELPARAM puts the width in the low word and the height in the high word.
LRESULT tabSetItemSize(HWND t, int w, int h) { return SendMessageA(t, TCM_SETITEMSIZE, 0, MAKELPARAM(w, h)); }
LRESULT tabSetPadding(HWND t, int x, int y) { return SendMessageA(t, TCM_SETPADDING, 0, MAKELPARAM(x, y)); }

// ---- list views ------------------------------------------------------------------

LRESULT listViewGetExStyle(HWND l) { return SendMessageA(l, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0); }
LRESULT listViewSetExStyle(HWND l, DWORD s) { return SendMessageA(l, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(s)); }
LRESULT listViewSetBkColor(HWND l, COLORREF c) { return SendMessageA(l, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c)); }
LRESULT listViewSetTextColor(HWND l, COLORREF c) { return SendMessageA(l, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c)); }

LRESULT listViewGetItemText(HWND l, int item, int sub, char* buffer, int size)
{
    LVITEMA it{};
    it.iSubItem = sub;
    it.pszText = buffer;
    it.cchTextMax = size;
    return SendMessageA(l, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

LRESULT listViewSetItemState(HWND l, int item, UINT state, UINT mask)
{
    LVITEMA it{};
    it.state = state;
    it.stateMask = mask;
    // Only the bits named in mask change. Item -1 applies the change to every item.
    return SendMessageA(l, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

// With LVM_SORTITEMSEX, the compare function receives item indexes rather than lParams; p goes in
// wParam.
LRESULT listViewSortItems(HWND l, PFNLVCOMPARE f, LPARAM p) { return SendMessageA(l, LVM_SORTITEMSEX, static_cast<WPARAM>(p), reinterpret_cast<LPARAM>(f)); }
LRESULT listViewClear(HWND l) { return IsWindow(l) ? SendMessageA(l, LVM_DELETEALLITEMS, 0, 0) : 0; }
LRESULT listViewDeleteItem(HWND l, int i) { return IsWindow(l) ? SendMessageA(l, LVM_DELETEITEM, static_cast<WPARAM>(i), 0) : 0; }
// Returns 0, not -1, when the handle is not a window.
int listViewItemCount(HWND l) { return IsWindow(l) ? static_cast<int>(SendMessageA(l, LVM_GETITEMCOUNT, 0, 0)) : 0; }

std::string listViewGetSubItemText(HWND l, int item, int sub)
{
    if (!IsWindow(l))
        return "";
    // The fixed 261-byte buffer bounds the read, so longer cell texts come back cut;
    // listViewGetCellText reads them whole.
    char buf[261] = {};
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = 261;
    if (!SendMessageA(l, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)))
        return "";
    // The control may hand back its own buffer instead of filling ours.
    const char* text = it.pszText ? it.pszText : buf;
    return std::string(text, strnlen(text, 260));
}

std::string listViewGetCellText(HWND l, int item, int sub)
{
    if (!IsWindow(l))
        return "";
    // The control copies at most the room it is given and says how much it
    // copied: a text that fills the room may have more behind it.
    for (int room = 512;; room *= 2) {
        std::vector<char> buf(static_cast<std::size_t>(room), '\0');
        LVITEMA it{};
        it.iSubItem = sub;
        it.pszText = buf.data();
        it.cchTextMax = room;
        LRESULT got = SendMessageA(l, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        // A 300-character text returns on the first pass. A 511-character one gives got = 511 =
        // room - 1, so room doubles to 1024. The 1 << 24 cap (16,777,216 bytes) stops the doubling
        // and returns whatever fitted.
        if (got < room - 1 || room >= (1 << 24))
            return std::string(buf.data(), strnlen(buf.data(), buf.size()));
    }
}

// Returns 0 when the handle is not a window, although the control itself reports -1 for no mark.
int listViewGetSelectionMark(HWND l) { return IsWindow(l) ? static_cast<int>(SendMessageA(l, LVM_GETSELECTIONMARK, 0, 0)) : 0; }

int listViewInsertColumn(HWND l, int column, const std::string& header, int format, int width)
{
    if (!IsWindow(l))
        return 0;
    LVCOLUMNA c{};
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    c.fmt = format;
    c.cx = width;
    c.pszText = const_cast<char*>(header.c_str());
    c.iSubItem = 0;
    // The new column's index, or -1 from the control on failure.
    return static_cast<int>(SendMessageA(l, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
}

int listViewSetItem(HWND l, int item, int sub, const std::string& text, LPARAM userValue, int image)
{
    LVITEMA it{};
    it.iItem = item;
    it.iSubItem = sub;
    it.pszText = const_cast<char*>(text.c_str());
    it.iImage = image;
    // Sub-item 0 inserts a new row carrying userValue and returns its index, which a sorted view
    // may place elsewhere than `item`. Any other sub-item sets text on an existing row and returns
    // the control's success flag.
    if (sub == 0) {
        it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        it.lParam = userValue;
        return static_cast<int>(SendMessageA(l, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    }
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    return static_cast<int>(SendMessageA(l, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

LRESULT listViewSetSubItemText(HWND l, int item, int sub, const std::string& text)
{
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.iSubItem = sub;
    it.pszText = const_cast<char*>(text.c_str());
    return SendMessageA(l, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

LRESULT listViewSelectItem(HWND l, int item)
{
    // The selection mark moves first, then the item is selected and focused. Other items stay
    // selected.
    LRESULT r = SendMessageA(l, LVM_SETSELECTIONMARK, 0, item);
    listViewSetItemState(l, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return r;
}

LRESULT headerGetItem(HWND h, int i, HDITEMA* item) { return SendMessageA(h, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)); }
LRESULT headerSetItem(HWND h, int i, const HDITEMA* item) { return SendMessageA(h, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)); }

// ---- tree views ----------------------------------------------------------------------

LRESULT treeViewSetBkColor(HWND t, COLORREF c) { return SendMessageA(t, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(c)); }
LRESULT treeViewSetTextColor(HWND t, COLORREF c) { return SendMessageA(t, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c)); }

HTREEITEM treeViewInsertItem(HWND t, HTREEITEM parent, const std::string& text, LPARAM userValue, int image,
                             int selectedImage)
{
    if (!IsWindow(t))
        return nullptr;
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent;
    // TVI_LAST appends the item after its siblings under `parent`.
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<char*>(text.c_str());
    ins.item.lParam = userValue;
    ins.item.iImage = image;
    ins.item.iSelectedImage = selectedImage;
    return reinterpret_cast<HTREEITEM>(SendMessageA(t, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

LRESULT treeViewExpand(HWND t, HTREEITEM item, int expand)
{
    return IsWindow(t) ? SendMessageA(t, TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item)) : 0;
}

LRESULT treeViewSelect(HWND t, HTREEITEM item)
{
    return IsWindow(t) ? SendMessageA(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) : 0;
}

LPARAM treeViewGetItemParam(HWND t, HTREEITEM item)
{
    if (!IsWindow(t))
        return 0;
    TVITEMA it{};
    it.mask = TVIF_HANDLE | TVIF_PARAM;
    it.hItem = item;
    // If the get fails, lParam keeps its zero from initialization, so 0 is returned.
    SendMessageA(t, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return it.lParam;
}

LRESULT treeViewSetItemParam(HWND t, HTREEITEM item, LPARAM value)
{
    TVITEMA it{};
    it.mask = TVIF_HANDLE | TVIF_PARAM;
    it.hItem = item;
    it.lParam = value;
    return SendMessageA(t, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

// ---- other controls ------------------------------------------------------------------

int imageListAddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }

void iconControlLoad(HWND iconControl, const char* resourceName)
{
    RECT r{};
    GetClientRect(iconControl, &r);
    // LR_SHARED leaves the icon owned by the system, so it is never destroyed here. The size is
    // the client rectangle, so a 32 by 32 control loads a 32 by 32 image.
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), resourceName, IMAGE_ICON, r.right - r.left, r.bottom - r.top,
                              LR_SHARED);
    SendMessageA(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
}
LRESULT progressSetPos(HWND bar, int pos) { return SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(pos), 0); }
int scrollBarSetPos(HWND bar, int pos, BOOL redraw) { return SetScrollPos(bar, SB_CTL, pos, redraw); }
BOOL scrollBarSetRange(HWND bar, int lo, int hi, BOOL redraw) { return SetScrollRange(bar, SB_CTL, lo, hi, redraw); }
LRESULT richEditSetBackColor(HWND e, BOOL useSystem, COLORREF c) { return SendMessageA(e, EM_SETBKGNDCOLOR, useSystem, static_cast<LPARAM>(c)); }
LRESULT richEditSetScrollPos(HWND e, POINT* p) { return SendMessageA(e, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(p)); }

namespace {
// The text being streamed and how far into it the rich edit has read.
struct StreamSource {
    const std::string* text;
    std::size_t position;
};

DWORD CALLBACK streamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given)
{
    auto* src = reinterpret_cast<StreamSource*>(cookie);
    std::size_t left = src->text->size() - src->position;
    // n never exceeds what is left, so position never passes the end. Once all is given, *given is
    // 0, which ends the stream.
    std::size_t n = left < static_cast<std::size_t>(wanted) ? left : static_cast<std::size_t>(wanted);
    std::memcpy(buffer, src->text->data() + src->position, n);
    src->position += n;
    *given = static_cast<LONG>(n);
    return 0;
}
} // namespace

int richEditStreamIn(HWND e, const std::string& text, int plainText)
{
    // src lives on this stack frame; SendMessage returns only after the streaming is done.
    StreamSource src{&text, 0};
    EDITSTREAM es{};
    es.dwCookie = reinterpret_cast<DWORD_PTR>(&src);
    es.pfnCallback = streamInCallback;
    SendMessageA(e, EM_STREAMIN, plainText ? SF_TEXT : SF_RTF, reinterpret_cast<LPARAM>(&es));
    // The control is marked modified even if the stream failed, and the function always returns 1.
    SendMessageA(e, EM_SETMODIFY, TRUE, 0);
    return 1;
}

// ---- fonts ---------------------------------------------------------------------------

static int screenLogPixelsY()
{
    // Returns 0 without a screen DC; callers take 0 as an unknown DPI and give size 0.
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    int v = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return v;
}

FontSpec fontSpecParse(const std::string& fontText, int logPixelsY)
{
    const std::vector<std::string> fields = splitCommas(fontText);
    // Missing fields read as empty strings.
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    FontSpec f;
    f.face = trimBlanks(field(0));
    // Long form: height in field 1, weight in field 5, italic, underline and strike-out in fields
    // 6 to 8. Height -16 at 96 DPI gives MulDiv(-16, 72, 96) = -12, so the size is 12 points. A
    // weight of 700 or more sets the bold bit.
    if (fields.size() > 10) {
        int height = numberReadInt(field(1));
        f.size = logPixelsY > 0 ? std::abs(MulDiv(height, 72, logPixelsY)) : 0;
        f.weight = numberReadInt(field(5));
        f.italic = numberReadInt(field(6)) != 0;
        f.underline = numberReadInt(field(7)) != 0;
        f.strikeOut = numberReadInt(field(8)) != 0;
        f.styleBits = (f.weight >= 700 ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0) | (f.strikeOut ? 8 : 0);
    } else {
        // Short form "Tahoma,8,5": size 8, and bits 5 = 1|4 give weight 700 and underline.
        f.size = numberReadInt(field(1));
        f.styleBits = numberReadInt(field(2));
        f.weight = (f.styleBits & 1) ? 700 : 400;
        f.italic = (f.styleBits & 2) != 0;
        f.underline = (f.styleBits & 4) != 0;
        f.strikeOut = (f.styleBits & 8) != 0;
    }
    return f;
}

FontSpec fontSpecParse(const std::string& fontText) { return fontSpecParse(fontText, screenLogPixelsY()); }

int CALLBACK fontCharsetEnumProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM charsetOut)
{
    *reinterpret_cast<BYTE*>(charsetOut) = font->lfCharSet;
    return 1;
}

HFONT fontCreateScaled(const std::string& face, int size, int weight, bool italic, bool underline, bool strikeOut)
{
    return fontCreateAtDpi(face, size, weight, italic, underline, strikeOut, true);
}

HFONT fontCreateAtDpi(const std::string& face, int size, int weight, bool italic, bool underline, bool strikeOut,
                      bool screenDpi)
{
    // An empty face gives no font.
    if (face.empty())
        return nullptr;
    // DEFAULT_CHARSET stays when no family of that face is found.
    BYTE charset = DEFAULT_CHARSET;
    if (HDC dc = GetDC(nullptr)) {
        EnumFontFamiliesA(dc, face.c_str(), reinterpret_cast<FONTENUMPROCA>(fontCharsetEnumProc),
                          reinterpret_cast<LPARAM>(&charset));
        ReleaseDC(nullptr, dc);
    }
    // A temporary CWindow is created just to build the font; without one, no font is made.
    CWindowRef cw(CWindow::create());
    if (!cw)
        return nullptr;
    if (screenDpi)
        cw->cwindowSetDpi(-1.0f);
    return cw->cwindowCreateFont(face.c_str(), size, weight, italic, underline, strikeOut, charset, !screenDpi);
}

HFONT fontFromSpec(const std::string& fontText)
{
    // Parses at the screen's DPI, then creates the font scaled.
    FontSpec f = fontSpecParse(fontText);
    return fontCreateScaled(f.face, f.size, f.weight, f.italic, f.underline, f.strikeOut);
}

int pixelsToPoints(int pixelHeight)
{
    int ly = screenLogPixelsY();
    // 16 pixels at 96 DPI give MulDiv(16, 72, 96) = 12 points. The result is 0 when no screen DC
    // is available.
    return ly > 0 ? std::abs(MulDiv(pixelHeight, 72, ly)) : 0;
}
