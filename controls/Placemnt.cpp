/*
 * Saves and restores a form's placement around its life. Loaded replaces the form's OnShow,
 * OnCloseQuery and OnDestroy with handlers that restore on show and save on close or destruction.
 * Each save or restore goes through WithStore, which opens an INI file or registry key for that
 * one call. WritePlacement and ReadPlacement work inside the open store, and TFormStorage extends
 * both with its listed properties. TWinMinMaxInfo reports each limit change to its owner, which
 * turns on a window hook whose WndMessage answers the size and hit-test messages.
 */
#include "controls/Placemnt.h"

#include "controls/AppUtils.h"
#include "controls/PropsStorage.h"
#include "ui/TypInfo.h"
#include "ui/WindowPlacement.h"

namespace {

// fpState gives 1, fpPosition 2, fpActiveControl 4, so the default on a form is 3.
constexpr TPlacementOptions Bit(TPlacementOption Option) { return 1u << Option; }

// State and position on a form; nothing for any other owner.
TPlacementOptions DefaultOptions(const TComponent* Owner) {
    return dynamic_cast<const TCustomForm*>(Owner) ? Bit(fpState) | Bit(fpPosition) : 0;
}

// Runs Work and shows any error through the application's display instead of raising
// it: a form goes on showing, closing or being destroyed whatever its storage does.
template <class F>
void ShowingErrors(TObject* Sender, F Work) {
    try {
        Work();
    } catch (...) {
        // The error is reported against Sender and swallowed; the caller carries on as if Work had
        // ended.
        Application->HandleException(Sender);
    }
}

}  // namespace

// --- TWinMinMaxInfo ---------------------------------------------------------------

void TWinMinMaxInfo::SetValue(int Index, int Value) {
    // An equal value changes nothing and does not notify the owner.
    if (m_values[Index] == Value) return;
    m_values[Index] = Value;
    if (m_owner) m_owner->MinMaxInfoModified();
}

bool TWinMinMaxInfo::DefaultMinMaxInfo() const {
    for (int value : m_values)
        if (value != 0) return false;
    return true;
}

void TWinMinMaxInfo::ApplyTo(MINMAXINFO& Info) const {
    // The field and the axis each limit fills, in the order of the properties.
    TPoint* fields[8] = {&Info.ptMaxPosition, &Info.ptMaxPosition, &Info.ptMaxSize, &Info.ptMaxSize,
                         &Info.ptMaxTrackSize, &Info.ptMaxTrackSize, &Info.ptMinTrackSize, &Info.ptMinTrackSize};
    // kIsX picks the axis: MaxSizeHeight (index 2) goes to ptMaxSize.Y, MaxSizeWidth (index 3) to
    // ptMaxSize.X.
    static const bool kIsX[8] = {true, false, false, true, false, true, false, true};
    for (int i = 0; i < 8; ++i) {
        // A 0 keeps the system's value, so 0 itself cannot be imposed: MinTrackWidth 300 with the
        // rest 0 changes only ptMinTrackSize.X.
        if (m_values[i] == 0) continue;
        (kIsX[i] ? fields[i]->X : fields[i]->Y) = m_values[i];
    }
}

void TWinMinMaxInfo::Assign(const TPersistent* Source) {
    auto* other = dynamic_cast<const TWinMinMaxInfo*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // All eight are copied, and the owner hears once, only if any of them differed.
    bool changed = false;
    for (int i = 0; i < 8; ++i) {
        changed = changed || m_values[i] != other->m_values[i];
        m_values[i] = other->m_values[i];
    }
    if (changed && m_owner) m_owner->MinMaxInfoModified();
}

// --- TFormPlacement ---------------------------------------------------------------

TFormPlacement::TFormPlacement(TComponent* Owner)
    : TComponent(Owner),
      m_minMaxInfo(std::make_unique<TWinMinMaxInfo>(this)),
      m_winHook(std::make_unique<TExWindowHook>(nullptr)) {
    // The hook starts with no control and inactive; CheckToggleHook attaches it to the form when a
    // limit or PreventResize calls for it.
    m_options = DefaultOptions(Owner);
    m_winHook->SetActive(false);
    // WndMessage tests Msg.Result for the hit test, so it relies on a result already being set
    // when AfterMessage fires.
    m_winHook->AfterMessage = [this](TObject* Sender, TMessage& Msg, bool& Handled) {
        WndMessage(Sender, Msg, Handled);
    };
}

TFormPlacement::~TFormPlacement() {
    m_iniFile.reset();
    m_winHook.reset();
    RestoreFormEvents();
}

TCustomForm* TFormPlacement::Form() const {
    return dynamic_cast<TCustomForm*>(Owner());
}

std::string TFormPlacement::IniFileName() const {
    // At design time only the given name is shown and stored; the defaults are worked out only at
    // run time.
    if (!m_iniFileName.empty() || IsDesigning()) return m_iniFileName;
    return m_useRegistry ? PlacementRegistryKey() : PlacementFileName();
}

std::string TFormPlacement::IniSection() const {
    if (!m_iniSection.empty() || IsDesigning()) return m_iniSection;
    // The name taken while the form was whole: its class is no longer known once its
    // destruction has begun, and the last save runs then.
    if (!m_defaultSection.empty()) return m_defaultSection;
    return PlacementSectionName(Owner());
}

void TFormPlacement::Loaded() {
    TComponent::Loaded();
    TCustomForm* form = Form();
    if (IsDesigning() || !form) return;
    // The form's own handlers are kept, and each chained handler calls its saved one.
    m_saveFormShow = form->OnShow;
    m_saveFormCloseQuery = form->OnCloseQuery;
    m_saveFormDestroy = form->OnDestroy;
    form->OnShow = [this](TObject* Sender) { FormShow(Sender); };
    form->OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    form->OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    m_eventsChained = true;
    m_defaultSection = PlacementSectionName(form);
    // Remembers whether the form had a maximize button, so lifting PreventResize can give it back.
    m_hadMaximize = (form->BorderIcons() & (1u << biMaximize)) != 0;
    // Applies a PreventResize read from the stored form, which SetPreventResize left undone while
    // loading.
    UpdatePreventResize();
}

void TFormPlacement::RestoreFormEvents() {
    TCustomForm* form = Form();
    // A form being destroyed is past the point where its events can be touched.
    if (!m_eventsChained || !form || form->IsDestroying()) return;
    form->OnShow = m_saveFormShow;
    form->OnCloseQuery = m_saveFormCloseQuery;
    form->OnDestroy = m_saveFormDestroy;
    m_eventsChained = false;
}

void TFormPlacement::FormShow(TObject* Sender) {
    // Restores on every showing, before the form's own OnShow, which then sees the restored
    // placement.
    if (m_active) ShowingErrors(this, [this] { RestoreAll(); });
    // The window exists now: it takes the limits its hook answers.
    if (HookNeeded()) UpdateTrackingLimits(Form());
    if (m_saveFormShow) m_saveFormShow(Sender);
}

void TFormPlacement::FormCloseQuery(TObject* Sender, bool& CanClose) {
    // The form's own handler decides first; the save runs only if closing is still allowed and the
    // window exists.
    if (m_saveFormCloseQuery) m_saveFormCloseQuery(Sender, CanClose);
    if (CanClose && m_active && Form() && Form()->HandleAllocated()) ShowingErrors(this, [this] { SaveAll(); });
}

void TFormPlacement::FormDestroy(TObject* Sender) {
    // Only when no save followed the last restore, so a close that already saved is not repeated.
    if (m_active && !m_saved) {
        // m_destroying makes WritePlacement store Visible as true; a save at close stores false.
        m_destroying = true;
        ShowingErrors(this, [this] { SaveAll(); });
        m_destroying = false;
    }
    if (m_saveFormDestroy) m_saveFormDestroy(Sender);
}

void TFormPlacement::WithStore(const std::function<void()>& Work) {
    // The store lives only through Work; on success or error it is closed again, so IniFile() is
    // null outside a save or restore.
    if (m_useRegistry) m_iniFile = std::make_unique<TRegIniFile>(IniFileName());
    else m_iniFile = std::make_unique<TIniFile>(IniFileName());
    try {
        Work();
    } catch (...) {
        m_iniFile.reset();
        throw;
    }
    m_iniFile.reset();
}

void TFormPlacement::SaveAll() {
    // A form that was never restored (never shown) has nothing worth keeping.
    if (m_active && !m_restored) return;
    // While not Active the check above does not apply, and SaveAll saves whatever the state.
    WithStore([this] {
        WritePlacement();
        Save();
    });
    // Set only when the store work did not throw.
    m_saved = true;
}

void TFormPlacement::RestoreAll() {
    // Cleared so that a destroy after this restore saves again.
    m_saved = false;
    WithStore([this] {
        ReadPlacement();
        // Set before Restore, so an OnRestorePlacement handler sees Restored() as true.
        m_restored = true;
        Restore();
        TCustomForm* form = Form();
        if (form && (m_options & Bit(fpActiveControl))) {
            // A missing key gives an empty name; a name that finds no focusable windowed control
            // leaves the active control as it is.
            const std::string name = m_iniFile->ReadString(IniSection(), "ActiveControl", "");
            auto* control = dynamic_cast<TWinControl*>(form->FindComponent(name));
            if (control && control->CanFocus()) form->SetActiveControl(control);
        }
    });
    // Runs after the store is closed; it touches only the live window.
    UpdatePlacement();
}

void TFormPlacement::WritePlacement() {
    TCustomForm* form = Form();
    // When the save comes from the form's events, ShowingErrors reports this instead of raising
    // it.
    if (!form) throw EInvalidOperation("A form placement needs a form as its owner");
    const std::string section = IniSection();
    SaveWindowPlacement(form, m_iniFile.get(), section);
    if ((m_options & Bit(fpActiveControl)) && form->ActiveControl())
        m_iniFile->WriteString(section, "ActiveControl", form->ActiveControl()->Name());
    m_iniFile->WriteBool(section, "Visible", m_destroying);
}

void TFormPlacement::ReadPlacement() {
    // fpPosition and fpState decide which parts LoadWindowPlacement applies; without a form
    // nothing is read.
    if (TCustomForm* form = Form())
        LoadWindowPlacement(form, m_iniFile.get(), IniSection(), (m_options & Bit(fpPosition)) != 0,
                            (m_options & Bit(fpState)) != 0);
}

void TFormPlacement::Save() {
    if (OnSavePlacement) OnSavePlacement(this);
}

void TFormPlacement::Restore() {
    if (OnRestorePlacement) OnRestorePlacement(this);
}

void TFormPlacement::SetPreventResize(bool Value) {
    // Without a form as owner the value is not kept; an unchanged value does nothing.
    if (!Form() || Value == m_preventResize) return;
    m_preventResize = Value;
    // Read from a stored form: Loaded notes the form's own border icons first.
    if (IsLoading()) return;
    UpdatePlacement();
    UpdatePreventResize();
}

void TFormPlacement::UpdatePreventResize() {
    TCustomForm* form = Form();
    if (!form || IsDesigning()) return;
    const bool wasActive = m_active;
    // Active is off while the border icons change, so any show or close handler run meanwhile
    // neither restores nor saves.
    m_active = false;
    if (m_preventResize) m_hadMaximize = (form->BorderIcons() & (1u << biMaximize)) != 0;
    TBorderIcons icons = form->BorderIcons();
    // The maximize button goes while resizing is prevented, on a dialog border, or when the form
    // had none; otherwise it comes back.
    if (m_preventResize || !m_hadMaximize || form->BorderStyle() == bsDialog) icons &= ~(1u << biMaximize);
    else icons |= 1u << biMaximize;
    form->SetBorderIcons(icons);
    m_active = wasActive;
    // Skipped while the form is still being read.
    if (!IsLoading()) CheckToggleHook();
}

void TFormPlacement::MinMaxInfoModified() {
    // Reapplies the maximised position only while no limit is set; CheckToggleHook then turns the
    // hook on or off.
    UpdatePlacement();
    if (!IsLoading()) CheckToggleHook();
}

bool TFormPlacement::HookNeeded() const {
    return !IsDesigning() && Form() && (m_preventResize || !m_minMaxInfo->DefaultMinMaxInfo());
}

void TFormPlacement::CheckToggleHook() {
    if (HookNeeded()) {
        m_winHook->SetWinControl(Form());
        m_winHook->SetActive(true);
    } else {
        m_winHook->SetActive(false);
    }
    // A window that already exists takes the new limits at once; one not yet created takes them in
    // FormShow.
    if (TCustomForm* form = Form(); form && form->HandleAllocated()) UpdateTrackingLimits(form);
}

void TFormPlacement::UpdatePlacement() {
    TCustomForm* form = Form();
    // Runs only with no PreventResize and no limits, since otherwise WM_GETMINMAXINFO decides the
    // maximised position.
    if (!form || !form->HandleAllocated() || IsLoading() || m_preventResize || !m_minMaxInfo->DefaultMinMaxInfo())
        return;
    WINDOWPLACEMENT placement;
    if (!GetWindowPlacement(form, &placement)) return;
    placement.showCmd = SW_HIDE;  // the state stays as it is
    // A maximised window puts its frame just outside the screen.
    TPoint frame{0, 0};
    switch (form->BorderStyle()) {
    case bsSingle: case bsToolWindow: frame = {GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)}; break;
    case bsSizeable: case bsSizeToolWin: frame = {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)}; break;
    case bsDialog: frame = {GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)}; break;
    case bsNone: break;
    }
    // Example: a sizeable border with a 4 by 4 frame puts the maximised window at (-4, -4); bsNone
    // leaves (0, 0).
    placement.ptMaxPosition = TPoint{-frame.X, -frame.Y};
    SetWindowPlacement(form, &placement);
}

void TFormPlacement::WndMessage(TObject*, TMessage& Msg, bool&) {
    TCustomForm* form = Form();
    // PreventResize overrides the limits: the minimum and maximum tracking sizes both become the
    // current size, so dragging cannot change it.
    if (m_preventResize && form) {
        switch (Msg.Msg) {
        case win::WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(Msg.LParam);
            info->ptMinTrackSize = TPoint{form->Width(), form->Height()};
            info->ptMaxTrackSize = TPoint{form->Width(), form->Height()};
            Msg.Result = 1;
            break;
        }
        case win::WM_NCHITTEST:
            // The sizing borders and corners answer as nowhere: nothing to drag there.
            if (Msg.Result >= HTLEFT && Msg.Result <= HTBOTTOMRIGHT) Msg.Result = HTNOWHERE;
            break;
        default: break;
        }
        return;
    }
    if (Msg.Msg == win::WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(Msg.LParam);
        // Without limits the maximised window is placed at (0, 0).
        if (!m_minMaxInfo->DefaultMinMaxInfo()) m_minMaxInfo->ApplyTo(*info);
        else info->ptMaxPosition = TPoint{0, 0};
        Msg.Result = 1;
    }
}

// --- TFormStorage -----------------------------------------------------------------

TFormStorage::TFormStorage(TComponent* Owner) : TFormPlacement(Owner), m_storedProps(std::make_unique<TStringList>()) {}

TFormStorage::~TFormStorage() = default;

void TFormStorage::SetStoredProps(const TStrings* Value) {
    m_storedProps->Assign(Value);
    // FreeNotification makes Notification reach this storage when a listed component is removed.
    SubscribeToComponents();
}

void TFormStorage::SubscribeToComponents() {
    for (int i = 0; i < m_storedProps->Count(); ++i)
        if (auto* component = dynamic_cast<TComponent*>(m_storedProps->Objects(i))) FreeNotification(component);
}

void TFormStorage::Loaded() {
    TFormPlacement::Loaded();
    if (IsDesigning() || !Owner()) return;
    // Matches the loaded lines against the owner's components, then subscribes to whichever
    // components the list now holds.
    SyncStoredList(Owner(), m_storedProps.get(), true);
    SubscribeToComponents();
}

void TFormStorage::WriteState() {
    TFormPlacement::WriteState();
    if (Owner()) SyncStoredList(Owner(), m_storedProps.get(), false);
}

void TFormStorage::Notification(TComponent* Component, TOperation Operation) {
    TFormPlacement::Notification(Component, Operation);
    // Ignored while this storage is itself being destroyed.
    if (Operation != TOperation::opRemove || IsDestroying() || !m_storedProps) return;
    // Walks backwards so that deleting a line shifts none still to be checked; every line of the
    // removed component goes.
    for (int i = m_storedProps->Count() - 1; i >= 0; --i)
        if (m_storedProps->Objects(i) == Component) m_storedProps->Delete(i);
}

void TFormStorage::WritePlacement() {
    // The form's placement first, then the listed properties into the same section of the open
    // store.
    TFormPlacement::WritePlacement();
    TPropsStorage storage;
    storage.Section = IniSection();
    TCustomIniFile* ini = IniFile();
    storage.OnWriteString = [ini](const std::string& Section, const std::string& Key, const std::string& Value) {
        ini->WriteString(Section, Key, Value);
    };
    storage.OnEraseSection = [ini](const std::string& Section) { ini->EraseSection(Section); };
    storage.WriteProps(Owner(), m_storedProps.get());
}

void TFormStorage::ReadPlacement() {
    TFormPlacement::ReadPlacement();
    SetRestored(true);
    TPropsStorage storage;
    storage.Section = IniSection();
    TCustomIniFile* ini = IniFile();
    storage.OnReadString = [ini](const std::string& Section, const std::string& Key, const std::string& Default) {
        return ini->ReadString(Section, Key, Default);
    };
    try {
        storage.ReadProps(Owner(), m_storedProps.get());
    } catch (...) {
        // A value that cannot be read back keeps what the form has; the rest still loads.
    }
}

// --- Registration -----------------------------------------------------------------

void RegisterPlacementClasses() {
    // Registers once however often it is called; the hook classes are registered along with them.
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterExHookClasses();
    TClassRegistrar<TWinMinMaxInfo>("TWinMinMaxInfo", "TPersistent")
        .Integer("MaxPosLeft", &TWinMinMaxInfo::MaxPosLeft, &TWinMinMaxInfo::SetMaxPosLeft)
        .Default(0)
        .Integer("MaxPosTop", &TWinMinMaxInfo::MaxPosTop, &TWinMinMaxInfo::SetMaxPosTop)
        .Default(0)
        .Integer("MaxSizeHeight", &TWinMinMaxInfo::MaxSizeHeight, &TWinMinMaxInfo::SetMaxSizeHeight)
        .Default(0)
        .Integer("MaxSizeWidth", &TWinMinMaxInfo::MaxSizeWidth, &TWinMinMaxInfo::SetMaxSizeWidth)
        .Default(0)
        .Integer("MaxTrackHeight", &TWinMinMaxInfo::MaxTrackHeight, &TWinMinMaxInfo::SetMaxTrackHeight)
        .Default(0)
        .Integer("MaxTrackWidth", &TWinMinMaxInfo::MaxTrackWidth, &TWinMinMaxInfo::SetMaxTrackWidth)
        .Default(0)
        .Integer("MinTrackHeight", &TWinMinMaxInfo::MinTrackHeight, &TWinMinMaxInfo::SetMinTrackHeight)
        .Default(0)
        .Integer("MinTrackWidth", &TWinMinMaxInfo::MinTrackWidth, &TWinMinMaxInfo::SetMinTrackWidth)
        .Default(0);
    // Options are stored only when they differ from the default for the owner, and IniFileName and
    // IniSection only when given.
    TClassRegistrar<TFormPlacement>("TFormPlacement", "TComponent")
        .Creatable()
        .Bool("Active", &TFormPlacement::Active, &TFormPlacement::SetActive)
        .Default(true)
        .String("IniFileName", &TFormPlacement::IniFileName, &TFormPlacement::SetIniFileName)
        .StoredWhen(&TFormPlacement::HasOwnIniFileName)
        .String("IniSection", &TFormPlacement::IniSection, &TFormPlacement::SetIniSection)
        .StoredWhen(&TFormPlacement::HasOwnIniSection)
        .Object("MinMaxInfo", "TWinMinMaxInfo", &TFormPlacement::MinMaxInfo)
        .Set("Options", "TPlacementOptions", {"fpState", "fpPosition", "fpActiveControl"}, &TFormPlacement::Options,
             &TFormPlacement::SetOptions)
        .StoredWhen([](TFormPlacement* Placement) { return Placement->Options() != DefaultOptions(Placement->Owner()); })
        .Bool("PreventResize", &TFormPlacement::PreventResize, &TFormPlacement::SetPreventResize)
        .Default(false)
        .Bool("UseRegistry", &TFormPlacement::UseRegistry, &TFormPlacement::SetUseRegistry)
        .Default(false)
        .Event("OnRestorePlacement", &TFormPlacement::OnRestorePlacement)
        .Event("OnSavePlacement", &TFormPlacement::OnSavePlacement);
    TClassRegistrar<TFormStorage>("TFormStorage", "TFormPlacement")
        .Creatable()
        .Object("StoredProps", "TStrings", &TFormStorage::StoredProps);
}
