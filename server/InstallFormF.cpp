/*
 * Runs the first-start wizard and does the setup work it asks for. CheckInstalled shows the wizard
 * only while the settings lack Installed, and the page buttons move between its pages.
 * FinishBtnClick creates the root folder when it is missing and the creation is confirmed, then
 * adds the anonymous account when allowed, then saves the settings. It closes with OK only if none
 * of these steps raised. CreateRootFolder and AddAnonymousAccount are free functions that take the
 * folder as text.
 */
#include "server/InstallFormF.h"

#include <cmath>

#include "controls/DirectoryEdit.h"
#include "controls/ExSpinEdit.h"
#include "platform/FileSystem.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/ServerClasses.h"
#include "server/SetupFormF.h"
#include "toolbars/PageControlX.h"
#include "ui/Dialogs.h"
#include "ui/FileUtils.h"
#include "ui/IniFiles.h"
#include "ui/StdCtrls.h"

extern const char kInstallFormFStoredForm[];

TInstallForm::TInstallForm(TComponent* Owner) : TForm(Owner) {
    RegisterServerClasses();
    RegisterHandler("FormShow", &TInstallForm::FormShow);
    RegisterHandler("NextBtnClick", &TInstallForm::NextBtnClick);
    RegisterHandler("PrevBtnClick", &TInstallForm::PrevBtnClick);
    RegisterHandler("CancelBtnClick", &TInstallForm::CancelBtnClick);
    RegisterHandler("FinishBtnClick", &TInstallForm::FinishBtnClick);
    BindField("PageControlX1", PageControlX1);
    BindField("TabSheetX1", TabSheetX1);
    BindField("TabSheetX2", TabSheetX2);
    BindField("DirectoryEdit1", DirectoryEdit1);
    BindField("ExSpinEdit1", ExSpinEdit1);
    BindField("CheckBox1", CheckBox1);
    BindField("ComboBox1", ComboBox1);
    BindField("RadioButton1", RadioButton1);
    BindField("RadioButton2", RadioButton2);
    BindField("CancelBtn", CancelBtn);
    BindField("PrevBtn", PrevBtn);
    BindField("NextBtn", NextBtn);
    BindField("FinishBtn", FinishBtn);
    ReadStoredForm(kInstallFormFStoredForm);
}

void TInstallForm::FormShow(TObject*) { PageControlX1->SetActivePage(TabSheetX1); }

void TInstallForm::NextBtnClick(TObject*) {
    PageControlX1->SetActivePage(PageControlX1->FindNextPage(PageControlX1->ActivePage(), true, false));
    // After the first Next, Finish is enabled and the default button, and PrevBtnClick turns
    // neither back.
    NextBtn->SetDefault(false);
    PrevBtn->SetEnabled(true);
    FinishBtn->SetEnabled(true);
    FinishBtn->SetDefault(true);
}

void TInstallForm::PrevBtnClick(TObject*) {
    PageControlX1->SetActivePage(PageControlX1->FindNextPage(PageControlX1->ActivePage(), false, false));
}

void TInstallForm::CancelBtnClick(TObject*) { SetModalResult(mrCancel); }

void TInstallForm::FinishBtnClick(TObject*) {
    const std::string root = DirectoryEdit1->Text();
    try {
        if (!DirectoryExists(root)) {
            // Declining the creation returns before any write, so the wizard stays open with
            // nothing changed.
            if (!Confirmed("The directory \"" + root + "\" does not exist!\r\rWould you like to create this directory?"))
                return;
            CreateRootFolder(root);
        }
        if (CheckBox1->Checked()) AddAnonymousAccount(root);
        // The settings are saved last, so a failure in the folder or account step leaves Installed
        // unset. An account added before a failing save is found by name on the next attempt and
        // is not added twice.
        SaveInstallSettings();
    } catch (const Exception& error) {
        MessageDlg(error.Message(), mtError, 1u << mbOK);
        return;
    }
    SetModalResult(mrOk);
}

void TInstallForm::SaveInstallSettings() {
    TIniFile ini(TSetupForm::SettingsFileName());
    ini.WriteBool("Anonymous", "Allow", CheckBox1->Checked());
    ini.WriteBool("Anonymous", "EmailPassword", RadioButton1->Checked());
    ini.WriteString("Anonymous", "DefaultDir", ComboBox1->Text());
    ini.WriteString("Setup", "Top Level", DirectoryEdit1->Text());
    ini.WriteInteger("StartUp", "iPort", TSetupForm::PortOf(ExSpinEdit1));
    // Last: a write that fails before it leaves the program not installed, and the
    // wizard comes again.
    ini.WriteBool("Setup", "Installed", true);
}

void CreateRootFolder(const std::string& Folder) {
    std::string path;
    const int parts = CountDelimitedFields(Folder, '\\');
    for (int i = 1; i <= parts; ++i) {
        const std::string part = Trim(GetDelimitedField(i, Folder, '\\'));
        if (part.empty()) continue;
        // For "C:\Sites\ftp" the loop builds "C:" (then "C:\"), "C:\Sites" and "C:\Sites\ftp".
        // Blank parts, such as those from a doubled or trailing '\', are skipped.
        path = path.empty() ? part : IncludeTrailingBackslash(path) + part;
        // A drive stands for its root folder, which is there.
        if (path.size() == 2 && path[1] == ':') {
            path += '\\';
            continue;
        }
        if (DirectoryExists(path) || CreateDir(path)) continue;
        // GetLastError is read straight after CreateDir fails, before any other call can overwrite
        // it.
        throw Exception("Unable to create the directory " + path + ": " + win::ErrorText(win::GetLastError()));
    }
    // This is a closing check on Folder as given, after the parts were trimmed and joined again.
    if (!DirectoryExists(Folder)) throw Exception("Unable to create the directory \"" + Folder + "\"");
}

void AddAnonymousAccount(const std::string& Root) {
    const std::string fileName = TSetupForm::UsersFileName();
    TStringList users;
    // A missing users file is not an error: the list simply starts empty.
    if (FileExists(fileName)) LoadRecordFile(users, fileName);
    if (FindUserIndex(users, kAnonymousLogin) >= 0) return;
    // Reading in the root folder only, no SITE command, the root folder shown as "/".
    users.Add(RecordLine({kAnonymousLogin, ScramblePassword(""), "", "", "", "", Root, "r-----r---", "00000000000",
                          "True"}));
    SaveRecordFile(users, fileName);
}

void CheckInstalled() {
    // A missing file or a missing key reads as false, so the wizard runs.
    if (TIniFile(TSetupForm::SettingsFileName()).ReadBool("Setup", "Installed", false)) return;
    TInstallForm wizard(nullptr);
    // The wizard lives on the stack and is freed when CheckInstalled returns, whatever result it
    // closed with.
    ShowModalDialog(wizard);
}
