// The platform's tab control, the part that needs no window: its style bits, messages
// and records, and the layout of the tabs in rows along one side of the control, on
// plain rectangles. TCustomTabControl (ComCtrls.h) holds the items and routes the
// messages; it measures each tab and asks LayoutTabStrip where everything goes.
#pragma once

#include <string>
#include <vector>

#include "ui/Messages.h"

// Styles.
constexpr win::DWORD TCS_SCROLLOPPOSITE = 0x0001, TCS_BOTTOM = 0x0002, TCS_RIGHT = 0x0002,
                     TCS_MULTISELECT = 0x0004, TCS_FLATBUTTONS = 0x0008, TCS_FORCEICONLEFT = 0x0010,
                     TCS_FORCELABELLEFT = 0x0020, TCS_HOTTRACK = 0x0040, TCS_VERTICAL = 0x0080,
                     TCS_BUTTONS = 0x0100, TCS_MULTILINE = 0x0200, TCS_FIXEDWIDTH = 0x0400,
                     TCS_RAGGEDRIGHT = 0x0800, TCS_FOCUSONBUTTONDOWN = 0x1000, TCS_OWNERDRAWFIXED = 0x2000,
                     TCS_TOOLTIPS = 0x4000, TCS_FOCUSNEVER = 0x8000;

// Messages (wParam, lParam as noted).
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;     // -> the TCustomImageList*, or 0
constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;     // 0, TCustomImageList* (0: none) -> the former
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_GETITEM = TCM_FIRST + 5;          // index, TCITEM* -> 1, or 0 for no such tab
constexpr UINT TCM_SETITEM = TCM_FIRST + 6;          // index, const TCITEM* -> 1, or 0
constexpr UINT TCM_INSERTITEM = TCM_FIRST + 7;       // index, const TCITEM* -> the index, or -1
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;       // index -> 1, or 0
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;     // index, TRect* -> 1, or 0
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;       // index (-1: none) -> the former
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;         // 0, TCHITTESTINFO* -> the index, or -1
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;      // larger, TRect* (client <-> display)
constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;     // 0, MAKELONG(width, height)
constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
constexpr UINT TCM_GETTOOLTIPS = TCM_FIRST + 45;     // -> the tool-tip window
constexpr UINT TCM_DESELECTALL = TCM_FIRST + 50;

// Notifications (NMHDR::code), sent reflected as CN_NOTIFY.
constexpr int TCN_SELCHANGE = -551;
constexpr int TCN_SELCHANGING = -552;  // answer non-zero to refuse

// Items.
constexpr UINT TCIF_TEXT = 0x1, TCIF_IMAGE = 0x2, TCIF_PARAM = 0x8, TCIF_STATE = 0x10;
constexpr win::DWORD TCIS_BUTTONPRESSED = 0x1, TCIS_HIGHLIGHTED = 0x2;

struct TCITEM {
    UINT mask = 0;
    win::DWORD dwState = 0;
    win::DWORD dwStateMask = 0;
    std::string pszText;
    int iImage = -1;
    LPARAM lParam = 0;
};

constexpr UINT TCHT_NOWHERE = 0x1, TCHT_ONITEMICON = 0x2, TCHT_ONITEMLABEL = 0x4, TCHT_ONITEM = 0x6;

struct TCHITTESTINFO {
    TPoint pt;
    UINT flags = 0;
};

// Where the tabs go, on plain rectangles in client coordinates.
struct TTabLayoutParams {
    win::DWORD Style = 0;
    TRect Client;
    int Thickness = 0;             // a tab's extent across the strip
    std::vector<int> Lengths;      // each tab's extent along the strip
    int Selected = -1;             // its row lies next to the display area
    int FirstVisible = 0;          // single-line strips scrolled past the first tabs
};

struct TTabLayout {
    std::vector<TRect> Items;      // TCM_GETITEMRECT's rectangles
    std::vector<int> Rows;         // each tab's row, 0 = the one next to the display area
    int RowCount = 0;
    TRect Display;                 // TCM_ADJUSTRECT(FALSE) of the client
    TRect Frame;                   // the raised border round the display area (tabs only)
    bool Scrolls = false;          // a single line too long: the scroll arrows show
    TRect ScrollArrows;            // both arrows; the back one is the left half
};

// Room the strip keeps round its tabs: the selected tab stands out by this much.
constexpr int kTabSelectedOffset = 2;
// Between buttons (button styles), along and across the strip.
constexpr int kTabButtonSpacing = 3;
// The border of the display area and the space inside it.
constexpr int kTabFrameWidth = 2;
constexpr int kTabDisplayPadding = 2;

TTabLayout LayoutTabStrip(const TTabLayoutParams& params);

// The selected tab, standing out from its row (tab styles; buttons stay as they are).
TRect SelectedTabRect(const TRect& item, win::DWORD style);
// The part of a tab that the owner draws: inside its edges, and for the selected tab
// over the display area's border, so that tab and page run into each other.
TRect TabDrawRect(const TRect& item, win::DWORD style, bool selected);
