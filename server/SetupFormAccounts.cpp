// The settings dialog's pages of users, groups and virtual folders: their lists, and each
// add, edit and remove through the property dialogs, which give the record back; the
// dialog puts it in its list and rewrites the file.
#include <cstdint>

#include "controls/DirectoryEdit.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/FolderFormF.h"
#include "server/GroupsFormF.h"
#include "server/SetupFormF.h"
#include "server/UsersFormF.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FileUtils.h"

namespace {

TListItem* AddLineItem(TListView* View, int Line, const std::string& Caption) {
    TListItem* item = View->Items()->Add();
    item->SetCaption(Caption);
    item->SetData(reinterpret_cast<void*>(static_cast<std::intptr_t>(Line)));
    return item;
}

}  // namespace

int TSetupForm::SelectedLine(TListView* View) {
    const TListItem* item = View->Selected();
    return item ? static_cast<int>(reinterpret_cast<std::intptr_t>(item->Data())) : -1;
}

void TSetupForm::SaveAfterChange(TStringList& List, const std::string& FileName) {
    try {
        SaveRecordFile(List, FileName);
    } catch (const Exception& error) {
        MessageDlg(error.Message(), mtError, 1u << mbOK);
        // The file was left whole (it is replaced only once written): the list goes back
        // to it, as the server must judge by what is on disk too.
        List.Clear();
        if (FileExists(FileName)) LoadRecordFile(List, FileName);
    }
}

// --- Users --------------------------------------------------------------------------------

void TSetupForm::RefreshUserList() {
    TListItems* items = ListView1->Items();
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < m_userList->Count(); ++i) {
        const std::string& line = m_userList->Strings(i);
        TListItem* item = AddLineItem(ListView1, i, RecordField(line, ufLogin));
        for (int field : {ufGroup, ufHomeDir, ufUserName, ufTelephone, ufNotes})
            item->SubItems()->Add(RecordField(line, field));
    }
    items->EndUpdate();
}

void TSetupForm::ExSpeedButton1Click(TObject*) {
    TUsersForm dialog(nullptr);
    dialog.SetGroupChoices(*m_groupList);
    if (ShowModalDialog(dialog) != mrOk) return;
    m_userList->Add(dialog.BuildRecord());
    SaveAfterChange(*m_userList, UsersFileName());
    RefreshUserList();
}

void TSetupForm::ExSpeedButton6Click(TObject*) {
    const int line = SelectedLine(ListView1);
    if (line < 0) return;
    TUsersForm dialog(nullptr);
    dialog.SetGroupChoices(*m_groupList);
    dialog.ShowRecord(m_userList->Strings(line));
    if (ShowModalDialog(dialog) != mrOk) return;
    m_userList->SetStrings(line, dialog.BuildRecord());
    SaveAfterChange(*m_userList, UsersFileName());
    RefreshUserList();
}

void TSetupForm::ExSpeedButton7Click(TObject*) {
    const int line = SelectedLine(ListView1);
    if (line < 0 || !Confirmed("Delete this user: " + RecordField(m_userList->Strings(line), ufLogin) + "?")) return;
    m_userList->Delete(line);
    SaveAfterChange(*m_userList, UsersFileName());
    RefreshUserList();
}

// --- Groups -------------------------------------------------------------------------------

void TSetupForm::RefreshGroupList() {
    TListItems* items = ListView2->Items();
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < m_groupList->Count(); ++i) {
        const std::string& line = m_groupList->Strings(i);
        TListItem* item = AddLineItem(ListView2, i, RecordField(line, gfName));
        item->SubItems()->Add(RecordField(line, gfKind) == "0" ? "Admin" : "Guest");
    }
    items->EndUpdate();
}

void TSetupForm::ExSpeedButton2Click(TObject*) {
    TGroupsForm dialog(nullptr);
    if (ShowModalDialog(dialog) != mrOk) return;
    m_groupList->Add(dialog.BuildRecord());
    SaveAfterChange(*m_groupList, GroupsFileName());
    RefreshGroupList();
}

void TSetupForm::ExSpeedButton3Click(TObject*) {
    const int line = SelectedLine(ListView2);
    if (line < 0) return;
    TGroupsForm dialog(nullptr);
    dialog.ShowRecord(m_groupList->Strings(line));
    if (ShowModalDialog(dialog) != mrOk) return;
    m_groupList->SetStrings(line, dialog.BuildRecord());
    SaveAfterChange(*m_groupList, GroupsFileName());
    RefreshGroupList();
}

void TSetupForm::ExSpeedButton5Click(TObject*) {
    const int line = SelectedLine(ListView2);
    if (line < 0 || !Confirmed("Delete this group: " + RecordField(m_groupList->Strings(line), gfName) + "?"))
        return;
    m_groupList->Delete(line);
    SaveAfterChange(*m_groupList, GroupsFileName());
    RefreshGroupList();
}

// --- Virtual folders ----------------------------------------------------------------------

void TSetupForm::RefreshFolderList() {
    TListItems* items = ListView3->Items();
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < m_folderList->Count(); ++i) {
        const std::string& line = m_folderList->Strings(i);
        TListItem* item = AddLineItem(ListView3, i, RecordField(line, ffName));
        for (int field : {ffRoot, ffRealDir, ffRights}) item->SubItems()->Add(RecordField(line, field));
    }
    items->EndUpdate();
}

void TSetupForm::ExSpeedButton8Click(TObject*) {
    TFoldersForm dialog(nullptr);
    dialog.SetRootChoices(DirectoryEdit1->Text(), *m_folderList, -1);
    if (ShowModalDialog(dialog) != mrOk) return;
    m_folderList->Add(dialog.BuildRecord());
    SaveAfterChange(*m_folderList, FoldersFileName());
    RefreshFolderList();
}

void TSetupForm::ExSpeedButton9Click(TObject*) {
    const int line = SelectedLine(ListView3);
    if (line < 0) return;
    TFoldersForm dialog(nullptr);
    dialog.SetRootChoices(DirectoryEdit1->Text(), *m_folderList, line);
    dialog.ShowRecord(m_folderList->Strings(line));
    if (ShowModalDialog(dialog) != mrOk) return;
    m_folderList->SetStrings(line, dialog.BuildRecord());
    SaveAfterChange(*m_folderList, FoldersFileName());
    RefreshFolderList();
}

void TSetupForm::ExSpeedButton10Click(TObject*) {
    const int line = SelectedLine(ListView3);
    if (line < 0 ||
        !Confirmed("Remove this virtual folder: " + RecordField(m_folderList->Strings(line), ffName) + "?"))
        return;
    m_folderList->Delete(line);
    SaveAfterChange(*m_folderList, FoldersFileName());
    RefreshFolderList();
}
