// Window placement kept between runs. A TFormPlacement placed on a form restores the
// form's position, size, state (and, when asked, active control) each time the form is
// shown and saves them when it is asked to close, or when it is destroyed without having
// saved; it can also keep the form from being resized and impose tracking limits.
// TFormStorage adds chosen published properties of the form's components, named by
// "Component.Property" lines, saved and restored with the placement.
//
// The store is an INI file (default: named after the program, in the configuration
// folder) or a registry key (default: "Software\<program>"), one section per form
// (default: its class name), open only during one save or restore. The component
// chains the form's OnShow, OnCloseQuery and OnDestroy once the form has been read from
// its stored form, and puts them back when it goes.
#pragma once

#include <memory>
#include <string>

#include "controls/ExHook.h"
#include "ui/Forms.h"
#include "ui/IniFiles.h"

class TFormPlacement;

// Tracking limits for a form, each 0 for "the system's own".
class TWinMinMaxInfo : public TPersistent {
public:
    explicit TWinMinMaxInfo(TFormPlacement* Owner) : m_owner(Owner) {}

    int MaxPosLeft() const { return m_values[0]; }
    int MaxPosTop() const { return m_values[1]; }
    int MaxSizeHeight() const { return m_values[2]; }
    int MaxSizeWidth() const { return m_values[3]; }
    int MaxTrackHeight() const { return m_values[4]; }
    int MaxTrackWidth() const { return m_values[5]; }
    int MinTrackHeight() const { return m_values[6]; }
    int MinTrackWidth() const { return m_values[7]; }
    void SetMaxPosLeft(int Value) { SetValue(0, Value); }
    void SetMaxPosTop(int Value) { SetValue(1, Value); }
    void SetMaxSizeHeight(int Value) { SetValue(2, Value); }
    void SetMaxSizeWidth(int Value) { SetValue(3, Value); }
    void SetMaxTrackHeight(int Value) { SetValue(4, Value); }
    void SetMaxTrackWidth(int Value) { SetValue(5, Value); }
    void SetMinTrackHeight(int Value) { SetValue(6, Value); }
    void SetMinTrackWidth(int Value) { SetValue(7, Value); }

    // All eight are 0.
    bool DefaultMinMaxInfo() const;
    // Copies the non-zero limits over the system's.
    void ApplyTo(MINMAXINFO& Info) const;
    void Assign(const TPersistent* Source) override;

private:
    void SetValue(int Index, int Value);
    TFormPlacement* m_owner;
    int m_values[8] = {};
};

enum TPlacementOption { fpState, fpPosition, fpActiveControl };
using TPlacementOptions = unsigned;  // bits 1 << TPlacementOption

class TFormPlacement : public TComponent {
public:
    explicit TFormPlacement(TComponent* Owner);
    ~TFormPlacement() override;

    bool Active() const { return m_active; }
    void SetActive(bool Value) { m_active = Value; }
    // The stored name, or (not designing) the default store of the kind chosen.
    std::string IniFileName() const;
    void SetIniFileName(const std::string& Value) { m_iniFileName = Value; }
    // The stored name, or (not designing) the owner's section name.
    std::string IniSection() const;
    void SetIniSection(const std::string& Value) { m_iniSection = Value; }
    // Whether a store name or section was given (a stored form holds only those).
    bool HasOwnIniFileName() const { return !m_iniFileName.empty(); }
    bool HasOwnIniSection() const { return !m_iniSection.empty(); }
    TWinMinMaxInfo* MinMaxInfo() const { return m_minMaxInfo.get(); }
    void SetMinMaxInfo(const TWinMinMaxInfo* Value) { m_minMaxInfo->Assign(Value); }
    TPlacementOptions Options() const { return m_options; }
    void SetOptions(TPlacementOptions Value) { m_options = Value; }
    bool PreventResize() const { return m_preventResize; }
    void SetPreventResize(bool Value);
    bool UseRegistry() const { return m_useRegistry; }
    void SetUseRegistry(bool Value) { m_useRegistry = Value; }

    // Save now (not before the first restore while Active) and restore now.
    void SaveAll();
    void RestoreAll();
    bool Restored() const { return m_restored; }
    bool Saved() const { return m_saved; }

    TNotifyEvent OnSavePlacement;
    TNotifyEvent OnRestorePlacement;

protected:
    void Loaded() override;
    // The placement (and what a descendant adds) into the open store, and back.
    virtual void WritePlacement();
    virtual void ReadPlacement();
    virtual void Save();
    virtual void Restore();
    TCustomForm* Form() const;
    TCustomIniFile* IniFile() const { return m_iniFile.get(); }
    void SetRestored(bool Value) { m_restored = Value; }

private:
    friend class TWinMinMaxInfo;
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormDestroy(TObject* Sender);
    // Runs one save or restore with the store open.
    void WithStore(const std::function<void()>& Work);
    // The message filter: the window hook's AfterMessage.
    void WndMessage(TObject* Sender, TMessage& Msg, bool& Handled);
    void MinMaxInfoModified();
    void UpdatePlacement();
    void UpdatePreventResize();
    void CheckToggleHook();
    bool HookNeeded() const;
    void RestoreFormEvents();

    bool m_active = true;
    std::string m_iniFileName;
    std::string m_iniSection;
    std::string m_defaultSection;
    std::unique_ptr<TWinMinMaxInfo> m_minMaxInfo;
    TPlacementOptions m_options = 0;
    bool m_preventResize = false;
    bool m_useRegistry = false;
    std::unique_ptr<TExWindowHook> m_winHook;
    TNotifyEvent m_saveFormShow;
    TCloseQueryEvent m_saveFormCloseQuery;
    TNotifyEvent m_saveFormDestroy;
    bool m_eventsChained = false;
    std::unique_ptr<TCustomIniFile> m_iniFile;
    bool m_restored = false;
    bool m_saved = false;
    bool m_destroying = false;
    bool m_hadMaximize = true;
};

class TFormStorage : public TFormPlacement {
public:
    explicit TFormStorage(TComponent* Owner);
    ~TFormStorage() override;

    // "Component.Property" lines, each with its component attached once resolved.
    TStrings* StoredProps() const { return m_storedProps.get(); }
    void SetStoredProps(const TStrings* Value);

    // Before the storage is written to a stored form, each line takes its component's
    // present name and lines without a component go.
    void WriteState() override;

protected:
    void Loaded() override;
    void Notification(TComponent* Component, TOperation Operation) override;
    void WritePlacement() override;
    void ReadPlacement() override;

private:
    void SubscribeToComponents();
    std::unique_ptr<TStringList> m_storedProps;
};

void RegisterPlacementClasses();
