// The additional-directories dialog ("Additional accessible Directory & rights"): the
// virtual folders of one user, kept in the user's ".dir" file in the folder "Users" of
// the program folder, one line per folder (real folder, five rights letters, the name
// clients see). Adding or editing a folder happens in an edit panel below the list; its
// OK rewrites the whole file from the list, and so does removing a folder: the access an
// administrator takes away is gone when the folder leaves the list.
//
// Created by the user dialog's "Additional...", shown modally and freed when closed.
#pragma once

#include <string>

#include "ui/Forms.h"

class TButton;
class TCheckBox;
class TDirectoryEdit;
class TEdit;
class TExSpeedButton;
class TListView;
class TPanel;

class TAdditionalDirs : public TForm {
public:
    explicit TAdditionalDirs(TComponent* Owner);

    TListView* ListView1 = nullptr;  // "Virtual name", "Directory", "Rights"
    TExSpeedButton* AddBtn = nullptr;
    TExSpeedButton* EditBtn = nullptr;
    TExSpeedButton* DeleBtn = nullptr;
    TExSpeedButton* CloseBtn = nullptr;
    TPanel* Panel1 = nullptr;                  // the edit panel
    TEdit* Edit1 = nullptr;                    // "Virtual name:"
    TDirectoryEdit* DirectoryEdit1 = nullptr;  // "Actual directory:"
    TCheckBox* CheckBox1 = nullptr;            // the five rights (hidden): dir read, dir
    TCheckBox* CheckBox2 = nullptr;            // make, file execute, file read, file write
    TCheckBox* CheckBox3 = nullptr;
    TCheckBox* CheckBox4 = nullptr;
    TCheckBox* CheckBox5 = nullptr;
    TButton* Button1 = nullptr;  // OK
    TButton* Button2 = nullptr;  // Cancel

    // Makes the folder "Users" when it is missing, shows Login's folders and runs the
    // dialog modally.
    int Execute(const std::string& Login);
    // The list from the user's ".dir" file (empty without one).
    void LoadDirs();
    // The user's ".dir" file rewritten from the list; a file that cannot be written is
    // reported in a message box and the list is read back from the file as it stayed.
    void SaveDirs();

    void AddBtnClick(TObject* Sender);
    void EditBtnClick(TObject* Sender);  // also a double click on a folder
    void DeleBtnClick(TObject* Sender);  // the selected folder removed, the file rewritten
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void CloseBtnClick(TObject* Sender);

protected:
    // Esc closes the dialog as Close does; while a folder is edited, it cancels the edit.
    void CMDialogKey(TMessage& Message) override;

private:
    TCheckBox* RightsBox(int Position) const;
    // The edit panel shown for a new folder or the selected one, the list and its
    // buttons out of use meanwhile.
    void BeginEditing(bool Adding);
    // The list and its buttons back in use, the panel gone.
    void EndEditing();

    std::string m_login;
    bool m_adding = false;
};
