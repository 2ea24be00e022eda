/*
 * Runs a modal dialog that lists one login's virtual folders (alias, real directory, rights
 * letters) and keeps that list and the login's user-directories file in step. Execute stores the
 * login and fills the list through LoadDirs. Add and Edit open the edit panel through
 * BeginEditing, which records in m_adding whether OK must append a row or overwrite the selected
 * one. OK and Delete change the list and then call SaveDirs, which rewrites the whole file from
 * every row. EndEditing gives the list and its buttons back.
 */
#include "server/AdditionalDirsF.h"

#include "controls/DirectoryEdit.h"
#include "controls/ExSpeedButton.h"
#include "server/AccessRights.h"
#include "server/Accounts.h"
#include "server/ServerClasses.h"
#include "server/SetupFormF.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/FileUtils.h"

// The stored layout that ReadStoredForm builds the dialog's components from.
extern const char kAdditionalDirsFStoredForm[];

namespace {

// The letters of the five rights of a virtual folder: directory read, make, file
// execute, read, write.
constexpr char kDirRightsLetters[] = "rwxrw";
// The number of rights checkboxes; it matches the five letters of kDirRightsLetters.
constexpr int kDirRights = 5;

}  // namespace

TAdditionalDirs::TAdditionalDirs(TComponent* Owner) : TForm(Owner) {
    // The handler and field names are registered before ReadStoredForm, so the names in the stored
    // layout can be bound to these members.
    RegisterServerClasses();
    RegisterHandler("AddBtnClick", &TAdditionalDirs::AddBtnClick);
    RegisterHandler("EditBtnClick", &TAdditionalDirs::EditBtnClick);
    RegisterHandler("DeleBtnClick", &TAdditionalDirs::DeleBtnClick);
    RegisterHandler("Button1Click", &TAdditionalDirs::Button1Click);
    RegisterHandler("Button2Click", &TAdditionalDirs::Button2Click);
    RegisterHandler("CloseBtnClick", &TAdditionalDirs::CloseBtnClick);
    BindField("ListView1", ListView1);
    BindField("AddBtn", AddBtn);
    BindField("EditBtn", EditBtn);
    BindField("DeleBtn", DeleBtn);
    BindField("CloseBtn", CloseBtn);
    BindField("Panel1", Panel1);
    BindField("Edit1", Edit1);
    BindField("DirectoryEdit1", DirectoryEdit1);
    BindField("CheckBox1", CheckBox1);
    BindField("CheckBox2", CheckBox2);
    BindField("CheckBox3", CheckBox3);
    BindField("CheckBox4", CheckBox4);
    BindField("CheckBox5", CheckBox5);
    BindField("Button1", Button1);
    BindField("Button2", Button2);
    ReadStoredForm(kAdditionalDirsFStoredForm);
}

// Position counts from 1, so Position 3 gives boxes[2], CheckBox3; positions outside 1 to 5 are
// not checked.
TCheckBox* TAdditionalDirs::RightsBox(int Position) const {
    TCheckBox* const boxes[kDirRights] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
    return boxes[Position - 1];
}

int TAdditionalDirs::Execute(const std::string& Login) {
    const std::string folder = TSetupForm::UsersFolder();
    // The folder is made first so that reading and writing the login's file later has a place to
    // work in.
    if (!DirectoryExists(folder)) CreateDir(folder);
    // Set before LoadDirs, which reads the file named by m_login.
    m_login = Login;
    LoadDirs();
    return ShowModalDialog(*this);
}

void TAdditionalDirs::LoadDirs() {
    TListItems* items = ListView1->Items();
    items->Clear();
    for (const TUserDir& dir : ReadUserDirs(TSetupForm::UsersFolder(), m_login)) {
        TListItem* item = items->Add();
        item->SetCaption(dir.Alias);
        item->SubItems()->Add(dir.RealDir);
        item->SubItems()->Add(dir.Rights);
    }
}

void TAdditionalDirs::SaveDirs() {
    std::vector<TUserDir> dirs;
    const TListItems* items = ListView1->Items();
    for (int i = 0; i < items->Count(); ++i) {
        const TListItem* item = items->Item(i);
        // Row layout as LoadDirs builds it: sub-item 0 is the real directory, sub-item 1 the
        // rights text, and the caption the alias.
        dirs.push_back({item->SubItems()->Strings(0), item->SubItems()->Strings(1), item->Caption()});
    }
    try {
        WriteUserDirs(TSetupForm::UsersFolder(), m_login, dirs);
    } catch (const Exception& error) {
        MessageDlg(error.Message(), mtError, 1u << mbOK);
        // After a failed write the list is read back from the file, so the rows shown match what
        // is on disk.
        LoadDirs();
    }
}

void TAdditionalDirs::AddBtnClick(TObject*) {
    Edit1->SetText("");
    DirectoryEdit1->SetText("");
    for (int position = 1; position <= 3; ++position) RightsBox(position)->SetChecked(true);
    BeginEditing(true);
}

void TAdditionalDirs::EditBtnClick(TObject*) {
    const TListItem* item = ListView1->Selected();
    if (!item) return;
    Edit1->SetText(item->Caption());
    DirectoryEdit1->SetText(item->SubItems()->Strings(0));
    const std::string rights = item->SubItems()->Strings(1);
    for (int position = 1; position <= kDirRights; ++position)
        RightsBox(position)->SetChecked(HasRight(rights, position, kDirRightsLetters[position - 1]));
    BeginEditing(false);
}

void TAdditionalDirs::DeleBtnClick(TObject*) {
    TListItem* item = ListView1->Selected();
    if (!item) return;
    item->Delete();
    // The file is rewritten at once, so a removed folder is gone from the file as well as the
    // list.
    SaveDirs();
}

void TAdditionalDirs::Button1Click(TObject*) {
    if (!AcceptRecordField(Edit1, "virtual name", Edit1->Text()) ||
        !AcceptRecordField(DirectoryEdit1, "actual directory", DirectoryEdit1->Text()))
        return;
    // While the panel is open the list is disabled, so the row selected when editing began is
    // still the one overwritten here.
    TListItem* item = m_adding ? ListView1->Items()->Add() : ListView1->Selected();
    const std::string rights =
        RightsText(kDirRightsLetters, [this](int position) { return RightsBox(position)->Checked(); });
    item->SetCaption(Edit1->Text());
    // Cleared before adding so that the directory stays at sub-item 0 and the rights at sub-item
    // 1, the order SaveDirs reads.
    item->SubItems()->Clear();
    item->SubItems()->Add(DirectoryEdit1->Text());
    item->SubItems()->Add(rights);
    EndEditing();
    SaveDirs();
}

void TAdditionalDirs::Button2Click(TObject*) { EndEditing(); }

void TAdditionalDirs::CloseBtnClick(TObject*) { Close(); }

void TAdditionalDirs::CMDialogKey(TMessage& Message) {
    TForm::CMDialogKey(Message);
    // A key the base class already handled (nonzero Result), or any key other than Esc, is left
    // alone.
    if (Message.Result || Message.WParam != static_cast<WPARAM>(VK_ESCAPE)) return;
    CloseBtnClick(this);
    // Marks Esc as handled so it is not processed again.
    Message.Result = 1;
}

void TAdditionalDirs::BeginEditing(bool Adding) {
    m_adding = Adding;
    ListView1->SetEnabled(false);
    for (TExSpeedButton* button : {AddBtn, EditBtn, DeleBtn, CloseBtn}) button->SetEnabled(false);
    Panel1->Show();
    Edit1->SetFocus();
}

void TAdditionalDirs::EndEditing() {
    ListView1->SetEnabled(true);
    for (TExSpeedButton* button : {AddBtn, EditBtn, DeleBtn, CloseBtn}) button->SetEnabled(true);
    Panel1->Hide();
    ListView1->SetFocus();
}
