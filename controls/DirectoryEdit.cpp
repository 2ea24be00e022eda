/*
 * Path-name combo edits. TFileDirEdit registers its window for dropped files, reads every dropped
 * name and hands each to the virtual ReceptFileDir, and refuses through CanEditText any text that
 * fails IsAcceptablePath. TDirectoryEdit's ButtonClick runs OnBeforeDialog, one of two folder
 * dialogs and OnAfterDialog in that order, then passes the chosen name through TakeName, the same
 * step a drop ends in. Long and short forms of the text are produced per ';'-separated folder by
 * ConvertNames.
 */
#include "controls/DirectoryEdit.h"

#include "controls/FileUtil.h"
#include "controls/StrUtils.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "ui/Dialogs.h"
#include "ui/DropFiles.h"
#include "ui/FileUtils.h"
#include "ui/TypInfo.h"

namespace {

// The folder-edit glyph: a yellow folder, outlined, on a ground whose colour (the
// bottom-left pixel's) stands for transparent. Made once, shared by every edit.
TBitmap* FolderGlyph() {
    // Built once on first use and owned by this static, which is why DefaultGlyph reports Owned as
    // false.
    static const std::unique_ptr<TBitmap> glyph = [] {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(16, 13);
        TCanvas* canvas = bitmap->Canvas();
        canvas->Brush()->SetColor(clOlive);
        canvas->FillRect(Rect(0, 0, 16, 13));
        canvas->Pen()->SetColor(clBlack);
        canvas->Brush()->SetColor(clYellow);
        canvas->Polygon({{1, 3}, {2, 1}, {6, 1}, {7, 3}, {14, 3}, {14, 11}, {1, 11}});
        // The line across the folder below the flap is drawn in the ground colour, so it shows
        // through as the background.
        canvas->Pen()->SetColor(clOlive);
        canvas->MoveTo(2, 4);
        canvas->LineTo(14, 4);
        return bitmap;
    }();
    return glyph.get();
}

}  // namespace

// --- TFileDirEdit ------------------------------------------------------------------

TFileDirEdit::TFileDirEdit(TComponent* Owner) : TCustomComboEdit(Owner) {
    // The constructor picks the folder glyph; the registration declares gkDefault as the matching
    // stored default.
    SetGlyphKind(gkDefault);
}

TBitmap* TFileDirEdit::DefaultGlyph(bool& Owned) {
    Owned = false;
    return FolderGlyph();
}

bool TFileDirEdit::IsAcceptablePath(const std::string& Text) {
    return Text.find_first_of("\r\n\xB7") == std::string::npos;
}

bool TFileDirEdit::CanEditText(const std::string& Text) {
    if (IsAcceptablePath(Text)) return true;
    // Typing or pasting a refused character gives only a beep and leaves the text as it was.
    win::MessageBeep(0);
    return false;
}

void TFileDirEdit::SetAcceptFiles(bool Value) {
    if (Value == m_acceptFiles) return;
    m_acceptFiles = Value;
    // At design time, or before the window exists, only the flag changes; CreateWnd registers the
    // window later.
    if (HandleAllocated() && !IsDesigning()) win::DragAcceptFiles(Handle(), Value);
}

void TFileDirEdit::CreateWnd() {
    TCustomComboEdit::CreateWnd();
    // A recreated window, for instance after SetAlignment, must be registered again.
    if (m_acceptFiles && !IsDesigning()) win::DragAcceptFiles(Handle(), true);
}

void TFileDirEdit::DestroyWnd() {
    // Unregistered while the handle is still valid, before the base destroys it.
    if (m_acceptFiles && HandleAllocated()) win::DragAcceptFiles(Handle(), false);
    TCustomComboEdit::DestroyWnd();
}

void TFileDirEdit::DoBeforeDialog(std::string& Name, bool& Action) {
    if (OnBeforeDialog) OnBeforeDialog(this, Name, Action);
}

void TFileDirEdit::DoAfterDialog(std::string& Name, bool& Action) {
    if (OnAfterDialog) OnAfterDialog(this, Name, Action);
}

void TFileDirEdit::Dispatch(TMessage& Message) {
    if (Message.Msg == win::WM_DROPFILES) WMDropFiles(Message);
    else TCustomComboEdit::Dispatch(Message);
}

void TFileDirEdit::WMDropFiles(TMessage& Message) {
    Message.Result = 0;
    const auto drop = static_cast<win::HDROP>(Message.WParam);
    try {
        const win::UINT count = win::DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
        // Without TakesManyNames only the first of several dropped names is used.
        const win::UINT taken = TakesManyNames() ? count : std::min(count, 1u);
        for (win::UINT i = 0; i < taken; ++i) {
            // Read whole, whatever its length: a name cut short would be another path.
            std::string name(win::DragQueryFile(drop, i, nullptr, 0), '\0');
            win::DragQueryFile(drop, i, name.data(), static_cast<win::UINT>(name.size() + 1));
            ReceptFileDir(name);
        }
        // OnDropFiles fires for any non-empty drop, even when TakeName refused every name.
        if (count > 0 && OnDropFiles) OnDropFiles(this);
    } catch (...) {
        // The drop handle is released exactly once, whether ReceptFileDir throws or not.
        win::DragFinish(drop);
        throw;
    }
    win::DragFinish(drop);
}

// --- TDirectoryEdit ----------------------------------------------------------------

TDirectoryEdit::TDirectoryEdit(TComponent* Owner) : TFileDirEdit(Owner) {}

void TDirectoryEdit::TakeName(const std::string& Name) {
    if (!IsAcceptablePath(Name)) {
        win::MessageBeep(0);
        return;
    }
    if (m_multipleDirs && !Text().empty()) SetText(Text() + ";" + Name);
    else SetText(Name);
}

void TDirectoryEdit::ButtonClick() {
    // OnButtonClick runs first, before the dialog.
    TFileDirEdit::ButtonClick();
    std::string name = Text();
    bool action = true;
    DoBeforeDialog(name, action);
    if (action) {
        // The dialog never starts at a folder that is not there: the root instead.
        if (name.empty()) name = m_initialDir.empty() ? "\\" : m_initialDir;
        // A missing InitialDir and a text that names no folder both fall back to the root.
        if (!IsExistingFolder(name)) name = "\\";
        if (m_dialogKind == dkWin32) {
            action = ChooseFolder(name, m_dialogText, m_helpContext);
        } else {
            // The non-Win32 dialog works on a converted path, and its result is converted back.
            std::string folder = win::ToPosixPath(name);
            action = SelectDirectory(folder, m_dialogOptions, m_helpContext);
            if (action) name = win::ToWindowsPath(folder);
        }
    }
    if (CanFocus()) SetFocus();
    // OnAfterDialog may change the name and the result; both are checked again afterwards.
    DoAfterDialog(name, action);
    if (!action) return;
    if (!IsAcceptablePath(name)) {
        win::MessageBeep(0);
        return;
    }
    // The selection is removed before the name is added, so a selected folder is replaced.
    SetSelText("");
    TakeName(name);
    // The next dialog starts at the folder just chosen.
    if (!name.empty() && IsExistingFolder(name)) m_initialDir = name;
}

void TDirectoryEdit::ReceptFileDir(const std::string& FileName) {
    // A dropped file contributes its folder; anything else is taken as the name itself.
    TakeName(FileExists(FileName) ? ExtractFilePath(FileName) : FileName);
}

std::string TDirectoryEdit::ConvertNames(std::string (*Convert)(const std::string&)) {
    const std::string text = Text();
    if (!m_multipleDirs) return Convert(text);
    std::string result;
    // NextToken moves position past each ';'-separated piece. A piece whose conversion is empty is
    // left out, with no extra ';'.
    for (std::size_t position = 1; position <= text.size();) {
        const std::string converted = Convert(NextToken(text, position, ";"));
        if (converted.empty()) continue;
        if (!result.empty()) result += ";";
        result += converted;
    }
    return result;
}

std::string TDirectoryEdit::GetLongName() {
    return ConvertNames(&ExpandPathNames);
}

std::string TDirectoryEdit::GetShortName() {
    return ConvertNames(&ShortenPathNames);
}

void RegisterDirectoryEditClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterComboEditClasses();
    TClassRegistrar<TFileDirEdit>("TFileDirEdit", "TCustomComboEdit")
        .Bool("AcceptFiles", &TFileDirEdit::AcceptFiles, &TFileDirEdit::SetAcceptFiles)
        .Default(false)
        .Enum("GlyphKind", "TGlyphKind", {"gkCustom", "gkDefault", "gkDropDown", "gkEllipsis"},
              &TCustomComboEdit::GlyphKind, &TCustomComboEdit::SetGlyphKind)
        .Default(gkDefault)
        .Event("OnAfterDialog", &TFileDirEdit::OnAfterDialog)
        .Event("OnBeforeDialog", &TFileDirEdit::OnBeforeDialog)
        .Event("OnDropFiles", &TFileDirEdit::OnDropFiles);
    TClassRegistrar<TDirectoryEdit>("TDirectoryEdit", "TFileDirEdit")
        .Creatable()
        .Enum("DialogKind", "TDirDialogKind", {"dkVCL", "dkWin32"}, &TDirectoryEdit::DialogKind,
              &TDirectoryEdit::SetDialogKind)
        .Default(dkVCL)
        .Set("DialogOptions", "TSelectDirOpts", {"sdAllowCreate", "sdPerformCreate", "sdPrompt"},
             &TDirectoryEdit::DialogOptions, &TDirectoryEdit::SetDialogOptions)
        .Default(0)
        .String("DialogText", &TDirectoryEdit::DialogText, &TDirectoryEdit::SetDialogText)
        .Integer("HelpContext", &TDirectoryEdit::HelpContext, &TDirectoryEdit::SetHelpContext)
        .Default(0)
        .String("InitialDir", &TDirectoryEdit::InitialDir, &TDirectoryEdit::SetInitialDir)
        .Bool("MultipleDirs", &TDirectoryEdit::MultipleDirs, &TDirectoryEdit::SetMultipleDirs)
        .Default(false);
}
