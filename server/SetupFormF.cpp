#include "server/SetupFormF.h"

#include <cmath>

#include "controls/ExSpinEdit.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/ServerClasses.h"
#include "server/ServerLimits.h"
#include "ui/FileUtils.h"
#include "ui/IniFiles.h"
#include "ui/StdCtrls.h"

extern const char kSetupFormFStoredForm[];

TSetupForm* SetupForm = nullptr;

TSetupForm::TSetupForm(TComponent* Owner)
    : TForm(Owner),
      m_groupList(std::make_unique<TStringList>()),
      m_userList(std::make_unique<TStringList>()),
      m_folderList(std::make_unique<TStringList>()) {
    RegisterServerClasses();
    BindField("CheckBox1", CheckBox1);
    BindField("RadioButton1", RadioButton1);
    BindField("RadioButton2", RadioButton2);
    BindField("ComboBox1", ComboBox1);
    BindField("DirectoryEdit1", DirectoryEdit1);
    BindField("CheckBox2", CheckBox2);
    BindField("CheckBox3", CheckBox3);
    BindField("CheckBox4", CheckBox4);
    BindField("ExSpinEdit1", ExSpinEdit1);
    BindField("OkBtn", OkBtn);
    BindField("CancelBtn", CancelBtn);
    ReadStoredForm(kSetupFormFStoredForm);
    LoadAccountFiles();
    LoadSettings();
}

TSetupForm::~TSetupForm() {
    try {
        SaveSettings();
    } catch (const std::exception& error) {
        // The program is ending: say so rather than lose the settings silently.
        Application->ShowException(Exception(error.what()));
    }
    if (SetupForm == this) SetupForm = nullptr;
}

std::string TSetupForm::SettingsFileName() { return ProgramDir() + "vantor.ini"; }
std::string TSetupForm::UsersFileName() { return ProgramDir() + "Users.dat"; }
std::string TSetupForm::GroupsFileName() { return ProgramDir() + "Groups.dat"; }
std::string TSetupForm::FoldersFileName() { return ProgramDir() + "Folders.dat"; }
std::string TSetupForm::UsersFolder() { return ProgramDir() + "Users\\"; }

void TSetupForm::LoadAccountFiles() {
    if (FileExists(GroupsFileName())) LoadRecordFile(*m_groupList, GroupsFileName());
    if (FileExists(UsersFileName())) LoadRecordFile(*m_userList, UsersFileName());
    if (FileExists(FoldersFileName())) LoadRecordFile(*m_folderList, FoldersFileName());
}

void TSetupForm::LoadSettings() {
    TIniFile ini(SettingsFileName());
    CheckBox1->SetChecked(ini.ReadBool("Anonymous", "Allow", CheckBox1->Checked()));
    // 0 unchecks the e-mail button and leaves the other as it is.
    RadioButton1->SetChecked(ini.ReadBool("Anonymous", "EmailPassword", RadioButton1->Checked()));
    ComboBox1->SetText(ini.ReadString("Anonymous", "DefaultDir", ComboBox1->Text()));
    DirectoryEdit1->SetText(ini.ReadString("Setup", "Top Level", DirectoryEdit1->Text()));
    CheckBox2->SetChecked(ini.ReadBool("Logs", "Detailed", CheckBox2->Checked()));
    CheckBox3->SetChecked(ini.ReadBool("Logs", "Accumulating", CheckBox3->Checked()));
    CheckBox4->SetChecked(ini.ReadBool("StartUp", "ServiceTray", CheckBox4->Checked()));
    // The spin edit would clamp a port outside its bounds to the nearest one, and the
    // server would listen where nobody asked: such a setting (or one that is no number)
    // gives the default port, and the activity log says so.
    m_portWarning.clear();
    if (ini.ValueExists("StartUp", "iPort")) {
        int port = ini.ReadInteger("StartUp", "iPort", kLowestPort - 1);
        if (port < kLowestPort || port > kHighestPort) {
            m_portWarning = "The port " + ini.ReadString("StartUp", "iPort", std::string()) +
                            " of vantor.ini lies outside 1-65535: the default port " + std::to_string(kDefaultPort) +
                            " is used";
            port = kDefaultPort;
        }
        ExSpinEdit1->SetValue(port);
    }
}

void TSetupForm::SaveSettings() {
    TIniFile ini(SettingsFileName());
    ini.WriteBool("Anonymous", "Allow", CheckBox1->Checked());
    ini.WriteBool("Anonymous", "EmailPassword", RadioButton1->Checked());
    ini.WriteString("Anonymous", "DefaultDir", ComboBox1->Text());
    ini.WriteString("Setup", "Top Level", DirectoryEdit1->Text());
    ini.WriteBool("Logs", "Detailed", CheckBox2->Checked());
    ini.WriteBool("Logs", "Accumulating", CheckBox3->Checked());
    ini.WriteBool("StartUp", "ServiceTray", CheckBox4->Checked());
    ini.WriteInteger("StartUp", "iPort", static_cast<int>(std::nearbyint(ExSpinEdit1->Value())));
}

std::string TSetupForm::ScramblePassword(const std::string& Text) const { return ::ScramblePassword(Text); }

std::string TSetupForm::UnscramblePassword(const std::string& Stored) const { return ::ScramblePassword(Stored); }

std::string TSetupForm::PortText() const {
    return std::to_string(static_cast<long long>(std::nearbyint(ExSpinEdit1->Value())));
}

void TSetupForm::SetUserPassword(const std::string& Login, const std::string& NewPassword) {
    LoadRecordFile(*m_userList, UsersFileName());
    // Logins are told apart by case everywhere else, so "admin" must not reach "Admin".
    for (int i = 0; i < m_userList->Count(); ++i) {
        const std::string line = Trim(m_userList->Strings(i));
        if (RecordField(line, ufLogin) != Login) continue;
        m_userList->SetStrings(i, SetDelimitedField(ufPassword, line, ScramblePassword(NewPassword), kRecordSeparator));
        SaveUsers();
        return;
    }
    throw Exception("550 Unable to locate user \"" + Login + "\"");
}

void TSetupForm::SaveGroups() { SaveRecordFile(*m_groupList, GroupsFileName()); }
void TSetupForm::SaveUsers() { SaveRecordFile(*m_userList, UsersFileName()); }
void TSetupForm::SaveFolders() { SaveRecordFile(*m_folderList, FoldersFileName()); }
