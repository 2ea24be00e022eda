// TFileDirEdit: a combo edit for path names that takes files dropped on it and brackets
// its dialog with OnBeforeDialog and OnAfterDialog. TDirectoryEdit picks a folder with
// the folder dialog (or takes the folder of a dropped file); with MultipleDirs it
// collects several folders separated by ";".
//
// Its text ends up in line-based account files whose fields are separated by 0xB7, so
// no way of editing (typing, pasting, the dialog, a drop) puts a line break or a 0xB7
// into it: such a change is refused with a beep.
#pragma once

#include "controls/ComboEdit.h"
#include "ui/Dialogs.h"

enum TDirDialogKind { dkVCL, dkWin32 };

using TExecOpenDialogEvent = std::function<void(TObject* Sender, std::string& Name, bool& Action)>;

class TFileDirEdit : public TCustomComboEdit {
public:
    explicit TFileDirEdit(TComponent* Owner);

    bool AcceptFiles() const { return m_acceptFiles; }
    void SetAcceptFiles(bool Value);
    // The text with each folder in its long or short form.
    virtual std::string GetLongName() = 0;
    virtual std::string GetShortName() = 0;

    TExecOpenDialogEvent OnBeforeDialog;
    TExecOpenDialogEvent OnAfterDialog;
    TNotifyEvent OnDropFiles;

    // Whether a path may become (part of) the text: no line break, no 0xB7.
    static bool IsAcceptablePath(const std::string& Text);

protected:
    // Takes a dropped file's name into the text.
    virtual void ReceptFileDir(const std::string& FileName) = 0;
    // Whether every name dropped goes into the text, or only the first.
    virtual bool TakesManyNames() const { return false; }
    TBitmap* DefaultGlyph(bool& Owned) override;
    void DoBeforeDialog(std::string& Name, bool& Action);
    void DoAfterDialog(std::string& Name, bool& Action);
    bool CanEditText(const std::string& Text) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;

private:
    void WMDropFiles(TMessage& Message);

    bool m_acceptFiles = false;
};

class TDirectoryEdit : public TFileDirEdit {
public:
    explicit TDirectoryEdit(TComponent* Owner);

    TDirDialogKind DialogKind() const { return m_dialogKind; }
    void SetDialogKind(TDirDialogKind Value) { m_dialogKind = Value; }
    TSelectDirOpts DialogOptions() const { return m_dialogOptions; }
    void SetDialogOptions(TSelectDirOpts Value) { m_dialogOptions = Value; }
    const std::string& DialogText() const { return m_dialogText; }
    void SetDialogText(const std::string& Value) { m_dialogText = Value; }
    const std::string& InitialDir() const { return m_initialDir; }
    void SetInitialDir(const std::string& Value) { m_initialDir = Value; }
    bool MultipleDirs() const { return m_multipleDirs; }
    void SetMultipleDirs(bool Value) { m_multipleDirs = Value; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int Value) { m_helpContext = Value; }

    std::string GetLongName() override;
    std::string GetShortName() override;

protected:
    void ButtonClick() override;
    void ReceptFileDir(const std::string& FileName) override;
    bool TakesManyNames() const override { return m_multipleDirs; }

private:
    // Sets the text to Name, or adds it after a ";" with MultipleDirs; a name that may
    // not go into the text is refused with a beep.
    void TakeName(const std::string& Name);
    std::string ConvertNames(std::string (*Convert)(const std::string&));

    TDirDialogKind m_dialogKind = dkVCL;
    TSelectDirOpts m_dialogOptions = 0;
    std::string m_dialogText;
    std::string m_initialDir;
    bool m_multipleDirs = false;
    int m_helpContext = 0;
};

void RegisterDirectoryEditClasses();
