#include "controls/AppUtils.h"

#include <algorithm>

#include "controls/StrUtils.h"
#include "platform/ProgramFolder.h"
#include "ui/IniFiles.h"
#include "ui/TypInfo.h"
#include "ui/WindowPlacement.h"

namespace {

const char* const kFlags = "Flags";
const char* const kShowCmd = "ShowCmd";
const char* const kMinMaxPos = "MinMaxPos";
const char* const kNormPos = "NormPos";
const char* const kWordDelimiters = " ,";

// The program file's name without its extension.
std::string ProgramBaseName() {
    const std::string name = win::ProgramFileName();
    return name.substr(0, name.rfind('.'));
}

// The stored value of the key for this screen size, else the one saved at any size.
std::string ReadSized(TObject* Store, const std::string& Section, const std::string& Key) {
    std::string value = IniReadString(Store, Section, Key + ScreenSuffix(), "");
    return value.empty() ? IniReadString(Store, Section, Key, "") : value;
}

void WriteSized(TObject* Store, const std::string& Section, const std::string& Key, const std::string& Value) {
    IniWriteString(Store, Section, Key + ScreenSuffix(), Value);
    IniWriteString(Store, Section, Key, Value);
}

// Four integers of a stored rectangle; false when one is missing or no number, so that a
// damaged value is never half applied.
bool ParseRect(const std::string& Text, TRect& R) {
    int values[4];
    for (int i = 0; i < 4; ++i)
        if (!TryStrToInt(NthWord(static_cast<size_t>(i + 1), Text, kWordDelimiters), values[i])) return false;
    R = Rect(values[0], values[1], values[2], values[3]);
    return true;
}

// A rectangle read from the store, made to fit the work area: no larger than it, and
// moved inside it so that the title bar can always be reached. A window that only hangs
// over the left edge keeps its left: its title bar still shows, and the form's own show
// handler sees where it was (the main window brings a negative left back to 10).
TRect FitToWorkArea(const TRect& R) {
    const TRect area = Screen->WorkAreaRect();
    // The size in 64 bits: a stored rectangle may span more than an int.
    const long long width = std::min<long long>(static_cast<long long>(R.Right) - R.Left, area.Width());
    const long long height = std::min<long long>(static_cast<long long>(R.Bottom) - R.Top, area.Height());
    const TRect inside = MoveRectInside(Bounds(R.Left, R.Top, static_cast<int>(width), static_cast<int>(height)), area);
    const bool overLeftEdge = R.Left < area.Left && R.Left + width > area.Left;
    return overLeftEdge ? Bounds(R.Left, inside.Top, inside.Width(), inside.Height()) : inside;
}

TWindowState StateOfShowCmd(int ShowCmd, TWindowState Default) {
    switch (ShowCmd) {
    case SW_SHOWNORMAL: case SW_SHOW: case SW_RESTORE: return wsNormal;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: return wsMinimized;
    case SW_SHOWMAXIMIZED: return wsMaximized;
    default: return Default;
    }
}

void LoadStoredPosition(TCustomForm* Form, TObject* Store, const std::string& Section, WINDOWPLACEMENT& Placement) {
    Placement.flags = static_cast<win::UINT>(IniReadInteger(Store, Section, kFlags, static_cast<int>(Placement.flags)));
    const std::string minMax = ReadSized(Store, Section, kMinMaxPos);
    if (!minMax.empty()) {
        Placement.ptMinPosition.X = StrToIntDef(NthWord(1, minMax, kWordDelimiters), 0);
        Placement.ptMinPosition.Y = StrToIntDef(NthWord(2, minMax, kWordDelimiters), 0);
        Placement.ptMaxPosition.X = StrToIntDef(NthWord(3, minMax, kWordDelimiters), 0);
        Placement.ptMaxPosition.Y = StrToIntDef(NthWord(4, minMax, kWordDelimiters), 0);
    }
    const std::string normal = ReadSized(Store, Section, kNormPos);
    if (minMax.empty() && normal.empty()) return;
    TRect r = Form->BoundsRect();
    // A damaged or hostile value (no numbers, out of range, an empty or inverted
    // rectangle) keeps the form's own rectangle.
    TRect stored;
    if (!normal.empty() && ParseRect(normal, stored) && stored.Left < stored.Right && stored.Top < stored.Bottom)
        r = stored;
    // Only a sizeable border takes the stored size.
    if (Form->BorderStyle() != bsSizeable && Form->BorderStyle() != bsSizeToolWin)
        r = Bounds(r.Left, r.Top, Form->Width(), Form->Height());
    if (r.Left >= r.Right) return;
    Placement.rcNormalPosition = FitToWorkArea(r);
    SetWindowPlacement(Form, &Placement);
}

}  // namespace

std::string PlacementSectionName(TComponent* Component) {
    if (!Component) return "";
    if (dynamic_cast<TCustomForm*>(Component)) return ClassNameOf(Component);
    if (auto* control = dynamic_cast<TControl*>(Component)) {
        if (TCustomForm* form = control->ParentForm()) return ClassNameOf(form) + control->Name();
        return (control->Parent() ? control->Parent()->Name() : std::string()) + control->Name();
    }
    if (dynamic_cast<TCustomForm*>(Component->Owner()))
        return ClassNameOf(Component->Owner()) + "." + Component->Name();
    return Component->Name();
}

std::string PlacementFileName() {
    return ProgramBaseName() + ".INI";
}

std::string PlacementRegistryKey() {
    return "Software\\" + ProgramBaseName();
}

std::string ScreenSuffix() {
    EnsureApplication();
    return Format("(%dx%d)", Screen->Width(), Screen->Height());
}

void SaveWindowPlacement(TCustomForm* Form, TObject* Store, const std::string& Section) {
    WINDOWPLACEMENT placement;
    if (!GetWindowPlacement(Form, &placement)) return;
    if (Form->FormStyle() == fsMDIChild && placement.showCmd == SW_SHOWMINIMIZED)
        placement.flags |= WPF_SETMINPOSITION;
    // A window parked off screen (a server living in the notification area) is not where
    // the user wants it back.
    if (!RectOnAnyScreen(placement.rcNormalPosition)) return;
    IniWriteInteger(Store, Section, kFlags, static_cast<int>(placement.flags));
    IniWriteInteger(Store, Section, kShowCmd, static_cast<int>(placement.showCmd));
    WriteSized(Store, Section, kMinMaxPos,
               Format("%d,%d,%d,%d", placement.ptMinPosition.X, placement.ptMinPosition.Y, placement.ptMaxPosition.X,
                      placement.ptMaxPosition.Y));
    const TRect& r = placement.rcNormalPosition;
    WriteSized(Store, Section, kNormPos, Format("%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom));
}

void LoadWindowPlacement(TCustomForm* Form, TObject* Store, const std::string& Section, bool LoadPosition,
                         bool LoadState) {
    if (!LoadPosition && !LoadState) return;
    WINDOWPLACEMENT placement;
    if (!GetWindowPlacement(Form, &placement)) return;
    placement.showCmd = SW_HIDE;  // moves the window without showing it
    if (LoadPosition) LoadStoredPosition(Form, Store, Section, placement);
    if (LoadState) {
        const bool mainForm = Application->MainForm() == Form;
        TWindowState fallback = wsNormal;
        if (mainForm && (Form->FormStyle() == fsMDIForm ||
                         (Form->FormStyle() == fsNormal && Form->Position() == poDefault)))
            fallback = wsMaximized;
        const TWindowState state = StateOfShowCmd(IniReadInteger(Store, Section, kShowCmd, SW_HIDE), fallback);
        if (state == wsMinimized && mainForm) {
            // The program minimises as a whole, through its application window.
            Form->SetWindowState(wsNormal);
            win::PostMessage(Application->Handle(), win::WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return;
        }
        Form->SetWindowState(state);
    }
    Form->Update();
}

std::string IniReadString(TObject* Store, const std::string& Section, const std::string& Key,
                          const std::string& Default) {
    auto* ini = dynamic_cast<TCustomIniFile*>(Store);
    return ini ? ini->ReadString(Section, Key, Default) : Default;
}

void IniWriteString(TObject* Store, const std::string& Section, const std::string& Key, const std::string& Value) {
    if (auto* ini = dynamic_cast<TCustomIniFile*>(Store)) ini->WriteString(Section, Key, Value);
}

int IniReadInteger(TObject* Store, const std::string& Section, const std::string& Key, int Default) {
    auto* ini = dynamic_cast<TCustomIniFile*>(Store);
    return ini ? ini->ReadInteger(Section, Key, Default) : Default;
}

void IniWriteInteger(TObject* Store, const std::string& Section, const std::string& Key, int Value) {
    if (auto* ini = dynamic_cast<TCustomIniFile*>(Store)) ini->WriteInteger(Section, Key, Value);
}

void IniEraseSection(TObject* Store, const std::string& Section) {
    if (auto* ini = dynamic_cast<TCustomIniFile*>(Store)) ini->EraseSection(Section);
}
