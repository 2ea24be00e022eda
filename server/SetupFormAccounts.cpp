// The settings dialog's pages of users, groups and virtual folders: their lists, and each
// add, edit and remove through the property dialogs, which give the record back; the
// dialog puts it in its list and rewrites the file.
#include <cstdint>

#include "controls/DirectoryEdit.h"
#include "platform/FileSystem.h"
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

void TSetupForm::StoreRecord(TStringList& List, int Line, const std::string& Record, const std::string& FileName) {
    if (Line < 0)
        List.Add(Record);
    else
        List.SetStrings(Line, Record);
    SaveAfterChange(List, FileName);
}

bool TSetupForm::RemoveSelected(TListView* View, TStringList& List, const std::string& FileName,
                                const std::string& Question) {
    const int line = SelectedLine(View);
    // Every record file names its record in the first field.
    if (line < 0 || !Confirmed(Question + RecordField(List.Strings(line), 1) + "?")) return false;
    List.Delete(line);
    SaveAfterChange(List, FileName);
    return true;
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

void TSetupForm::ExSpeedButton1Click(TObject*) { EditUser(-1); }

void TSetupForm::ExSpeedButton6Click(TObject*) {
    if (const int line = SelectedLine(ListView1); line >= 0) EditUser(line);
}

void TSetupForm::ExSpeedButton7Click(TObject*) {
    const int line = SelectedLine(ListView1);
    if (line < 0) return;
    const std::string login = RecordField(m_userList->Strings(line), ufLogin);
    if (!RemoveSelected(ListView1, *m_userList, UsersFileName(), "Delete this user: ")) return;
    RemoveUserDirs(login);
    RefreshUserList();
}

void TSetupForm::RemoveUserDirs(const std::string& Login) {
    // The file stays while an account uses it (also when the user list could not be
    // saved and holds the removed line again).
    const std::string name = UserDirFileName(Login);
    if (!AccountHasDirFile(name)) DeleteDirFile(UsersFolder() + name);
}

bool TSetupForm::AccountHasDirFile(const std::string& Name) const {
    // Logins that differ only where the file name has '_' share one file, as do the
    // lines of one login.
    for (int i = 0; i < m_userList->Count(); ++i)
        if (UserDirFileName(RecordField(m_userList->Strings(i), ufLogin)) == Name) return true;
    return false;
}

void TSetupForm::DeleteDirFile(const std::string& FileName) {
    if (win::DeleteFile(FileName)) return;
    const win::DWORD error = win::GetLastError();
    if (error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND) return;
    MessageDlg("Cannot delete file " + FileName + ": " + win::ErrorText(error), mtError, 1u << mbOK);
}

void TSetupForm::PutBackDirFile(const std::string& Name, const std::optional<std::string>& Text) {
    const std::string fileName = UsersFolder() + Name;
    if (!Text) {
        DeleteDirFile(fileName);
        return;
    }
    try {
        SaveRecordText(*Text, fileName);
    } catch (const Exception& error) {
        MessageDlg(error.Message(), mtError, 1u << mbOK);
    }
}

void TSetupForm::EditUser(int Line) {
    TUsersForm dialog(nullptr);
    dialog.SetGroupChoices(*m_groupList);
    if (Line >= 0) dialog.ShowRecord(m_userList->Strings(Line));
    const bool stored = ShowModalDialog(dialog) == mrOk;
    if (stored) {
        StoreRecord(*m_userList, Line, dialog.BuildRecord(), UsersFileName());
        RefreshUserList();
    }
    // The virtual folders are written as they change. Nothing of a new account that was
    // cancelled stays, and no file waits for the next account of a login that no account
    // has now (one typed and then changed): that account would be granted its folders.
    const bool newAccountCancelled = Line < 0 && !stored;
    for (const auto& [name, text] : dialog.DirFilesBefore())
        if (newAccountCancelled || !AccountHasDirFile(name)) PutBackDirFile(name, text);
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

void TSetupForm::ExSpeedButton2Click(TObject*) { EditGroup(-1); }

void TSetupForm::ExSpeedButton3Click(TObject*) {
    if (const int line = SelectedLine(ListView2); line >= 0) EditGroup(line);
}

void TSetupForm::ExSpeedButton5Click(TObject*) {
    if (RemoveSelected(ListView2, *m_groupList, GroupsFileName(), "Delete this group: ")) RefreshGroupList();
}

void TSetupForm::EditGroup(int Line) {
    TGroupsForm dialog(nullptr);
    if (Line >= 0) dialog.ShowRecord(m_groupList->Strings(Line));
    if (ShowModalDialog(dialog) != mrOk) return;
    StoreRecord(*m_groupList, Line, dialog.BuildRecord(), GroupsFileName());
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

void TSetupForm::ExSpeedButton8Click(TObject*) { EditFolder(-1); }

void TSetupForm::ExSpeedButton9Click(TObject*) {
    if (const int line = SelectedLine(ListView3); line >= 0) EditFolder(line);
}

void TSetupForm::ExSpeedButton10Click(TObject*) {
    if (RemoveSelected(ListView3, *m_folderList, FoldersFileName(), "Remove this virtual folder: "))
        RefreshFolderList();
}

void TSetupForm::EditFolder(int Line) {
    TFoldersForm dialog(nullptr);
    // A folder cannot hang from itself.
    dialog.SetRootChoices(DirectoryEdit1->Text(), *m_folderList, Line);
    if (Line >= 0) dialog.ShowRecord(m_folderList->Strings(Line));
    if (ShowModalDialog(dialog) != mrOk) return;
    StoreRecord(*m_folderList, Line, dialog.BuildRecord(), FoldersFileName());
    RefreshFolderList();
}
