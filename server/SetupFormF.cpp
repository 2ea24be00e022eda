/*
 * Runs the settings dialog's life and its files. The constructor binds handlers and components by
 * name, then builds the form from its stored data. FormCreate reads the three record files and
 * vantor.ini into the lists and controls, then fills the list views. The controls hold the options
 * being edited: TakeSettings copies three of them into the settings value when they are loaded and
 * each time the dialog hides, and the destructor writes them all back. The port is kept either as
 * the spin edit's value or as the system-picked flag, which any edit of the box clears.
 */
#include "server/SetupFormF.h"

#include <cmath>

#include "controls/DirectoryEdit.h"
#include "controls/ExSpeedButton.h"
#include "controls/ExSpinEdit.h"
#include "controls/Placemnt.h"
#include "server/Accounts.h"
#include "server/FieldUtils.h"
#include "server/ServerClasses.h"
#include "server/ServerLimits.h"
#include "server/SiteReply.h"
#include "toolbars/DockBars.h"
#include "toolbars/PageControlX.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/FileUtils.h"
#include "ui/IniFiles.h"
#include "ui/StdCtrls.h"

// The stored form data that ReadStoredForm builds the components from at the end of the
// constructor.
extern const char kSetupFormFStoredForm[];

// Cleared by the destructor only while it still points at the dialog being destroyed.
TSetupForm* SetupForm = nullptr;

TSetupForm::TSetupForm(TComponent* Owner)
    : TForm(Owner),
      m_groupList(std::make_unique<TStringList>()),
      m_userList(std::make_unique<TStringList>()),
      m_folderList(std::make_unique<TStringList>()) {
    // Handlers and fields are registered by name before ReadStoredForm runs, which is the
    // constructor's last step apart from the port hook.
    RegisterServerClasses();
    RegisterHandler("FormCreate", &TSetupForm::FormCreate);
    RegisterHandler("FormShow", &TSetupForm::FormShow);
    RegisterHandler("ExSpeedButton4Click", &TSetupForm::ExSpeedButton4Click);
    RegisterHandler("ExSpeedButton1Click", &TSetupForm::ExSpeedButton1Click);
    RegisterHandler("ExSpeedButton6Click", &TSetupForm::ExSpeedButton6Click);
    RegisterHandler("ExSpeedButton7Click", &TSetupForm::ExSpeedButton7Click);
    RegisterHandler("ExSpeedButton2Click", &TSetupForm::ExSpeedButton2Click);
    RegisterHandler("ExSpeedButton3Click", &TSetupForm::ExSpeedButton3Click);
    RegisterHandler("ExSpeedButton5Click", &TSetupForm::ExSpeedButton5Click);
    RegisterHandler("ExSpeedButton8Click", &TSetupForm::ExSpeedButton8Click);
    RegisterHandler("ExSpeedButton9Click", &TSetupForm::ExSpeedButton9Click);
    RegisterHandler("ExSpeedButton10Click", &TSetupForm::ExSpeedButton10Click);
    BindField("PageControlX1", PageControlX1);
    BindField("TabSheetX1", TabSheetX1);
    BindField("TabSheetX2", TabSheetX2);
    BindField("TabSheetX3", TabSheetX3);
    BindField("TabSheetX4", TabSheetX4);
    BindField("TabSheetX5", TabSheetX5);
    BindField("ToolbarX1", ToolbarX1);
    BindField("ExSpeedButton1", ExSpeedButton1);
    BindField("ExSpeedButton2", ExSpeedButton2);
    BindField("ExSpeedButton3", ExSpeedButton3);
    BindField("ExSpeedButton4", ExSpeedButton4);
    BindField("ExSpeedButton5", ExSpeedButton5);
    BindField("ExSpeedButton6", ExSpeedButton6);
    BindField("ExSpeedButton7", ExSpeedButton7);
    BindField("ExSpeedButton8", ExSpeedButton8);
    BindField("ExSpeedButton9", ExSpeedButton9);
    BindField("ExSpeedButton10", ExSpeedButton10);
    BindField("ListView1", ListView1);
    BindField("ListView2", ListView2);
    BindField("ListView3", ListView3);
    BindField("FormStorage1", FormStorage1);
    BindField("CheckBox1", CheckBox1);
    BindField("RadioButton1", RadioButton1);
    BindField("RadioButton2", RadioButton2);
    BindField("ComboBox1", ComboBox1);
    BindField("DirectoryEdit1", DirectoryEdit1);
    BindField("CheckBox2", CheckBox2);
    BindField("CheckBox3", CheckBox3);
    BindField("CheckBox4", CheckBox4);
    BindField("ExSpinEdit1", ExSpinEdit1);
    ReadStoredForm(kSetupFormFStoredForm);
    // Any edit of the port box ends the system-picked port, so PortText and SaveSettings take the
    // box's value from then on.
    ExSpinEdit1->OnChange = [this](TObject*) { m_systemPicksPort = false; };
}

TSetupForm::~TSetupForm() {
    // A destructor must not let an exception out (it would end the program through
    // std::terminate), so a failed write is shown instead.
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

void TSetupForm::FormCreate(TObject*) {
    TTabSheetX* const pages[] = {TabSheetX1, TabSheetX2, TabSheetX3, TabSheetX4, TabSheetX5};
    // Each page's image index is cleared and then set to its position, 0 to 4, in tab order.
    for (int i = 0; i < 5; ++i) {
        pages[i]->SetImageIndex(-1);
        pages[i]->SetImageIndex(i);
    }
    // The lists are read before the refreshes that show them, and the settings before the value
    // that TakeSettings builds from them.
    LoadAccountFiles();
    LoadSettings();
    RefreshGroupList();
    RefreshUserList();
    RefreshFolderList();
}

void TSetupForm::FormShow(TObject*) { PageControlX1->SetActivePage(TabSheetX1); }

void TSetupForm::ExSpeedButton4Click(TObject*) { Close(); }

void TSetupForm::LoadAccountFiles() {
    // A missing file leaves its list as it is, which is empty when the dialog is created.
    if (FileExists(GroupsFileName())) LoadRecordFile(*m_groupList, GroupsFileName());
    if (FileExists(UsersFileName())) LoadRecordFile(*m_userList, UsersFileName());
    if (FileExists(FoldersFileName())) LoadRecordFile(*m_folderList, FoldersFileName());
}

void TSetupForm::LoadSettings() {
    TIniFile ini(SettingsFileName());
    // Each read passes the control's present state as the default, so a missing key changes
    // nothing.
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
    // Reset first, so that a later LoadSettings with no port key does not keep an earlier
    // system-picked port.
    m_systemPicksPort = false;
    if (ini.ValueExists("StartUp", "iPort")) {
        int port = ini.ReadInteger("StartUp", "iPort", -1);  // no number: outside the range
        // For example, iPort=abc reads as -1. That is neither the system-picked value nor inside
        // the range, so the warning quotes "abc" as written and the default port goes into the
        // box.
        if (port != kSystemPickedPort && (port < kLowestPort || port > kHighestPort)) {
            m_portWarning = "The port " + ini.ReadString("StartUp", "iPort", std::string()) +
                            " of vantor.ini lies outside " + std::to_string(kSystemPickedPort) + "-" +
                            std::to_string(kHighestPort) + ": the default port " + std::to_string(kDefaultPort) +
                            " is used";
            port = kDefaultPort;
        }
        // The box takes no 0, so a system-picked port leaves it showing its own value and only the
        // flag records the choice.
        if (port == kSystemPickedPort)
            m_systemPicksPort = true;
        else
            ExSpinEdit1->SetValue(port);
    }
    // Blank names no address: every interface, as with no key.
    const std::string address = Trim(ini.ReadString("StartUp", "sAddress", kEveryInterface));
    // For example, "  " trims to empty and gives kEveryInterface, the same as a missing key.
    m_settings.ListenAddress = address.empty() ? std::string(kEveryInterface) : address;
    // Without this, Settings() would hold the built-in defaults until the dialog first hides.
    TakeSettings();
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
    // PortText writes "0" back while the system still picks the port, so the choice survives a
    // restart.
    ini.WriteString("StartUp", "iPort", PortText());
    // The address has no control: the value that LoadSettings read is written back unchanged.
    ini.WriteString("StartUp", "sAddress", m_settings.ListenAddress);
}

// Only these three options follow the controls. ListenAddress is set by LoadSettings alone.
void TSetupForm::TakeSettings() {
    m_settings.AllowAnonymous = CheckBox1->Checked();
    m_settings.EmailPassword = RadioButton1->Checked();
    m_settings.StartInTray = CheckBox4->Checked();
}

void TSetupForm::DoHide() {
    // Taken before the base hides the form, so the server sees the options as they were when the
    // dialog closed.
    TakeSettings();
    TForm::DoHide();
}

int TSetupForm::PortOf(TExSpinEdit* Edit) {
    // CheckValue brings a number typed past the edit's bounds back into its range, and nearbyint
    // rounds it to a whole port.
    return static_cast<int>(std::nearbyint(Edit->CheckValue(Edit->Value())));
}

std::string TSetupForm::ScramblePassword(const std::string& Text) const { return ::ScramblePassword(Text); }

// It calls the same mapping as ScramblePassword, since that mapping is its own inverse.
std::string TSetupForm::UnscramblePassword(const std::string& Stored) const { return ::ScramblePassword(Stored); }

std::string TSetupForm::PortText() const {
    return std::to_string(m_systemPicksPort ? kSystemPickedPort : PortOf(ExSpinEdit1));
}

void TSetupForm::SetUserPassword(const std::string& Login, const std::string& NewPassword) {
    // Reads the file afresh, so the change applies to what is on disk rather than to the list as
    // it was; with no file, the load's error is raised.
    LoadRecordFile(*m_userList, UsersFileName());
    // Logins are told apart by case everywhere else, so "admin" must not reach "Admin".
    for (int i = 0; i < m_userList->Count(); ++i) {
        // The trimmed line is both searched and written back with the new password field.
        const std::string line = Trim(m_userList->Strings(i));
        if (RecordField(line, ufLogin) != Login) continue;
        // The list the server logs in with changes only once the file holds the change:
        // a file that cannot be written leaves both as they were.
        TStringList changed;
        changed.Assign(m_userList.get());
        changed.SetStrings(i, SetDelimitedField(ufPassword, line, ScramblePassword(NewPassword), kRecordSeparator));
        SaveRecordFile(changed, UsersFileName());
        m_userList->Assign(&changed);
        // Only the first matching line changes, even if more lines share the login.
        return;
    }
    // The reply text is meant to reach the client as it stands, code 550 included.
    throw ESiteReply("550 Unable to locate user \"" + Login + "\"");
}

bool Confirmed(const std::string& Question) {
    // Button sets are bit masks, one bit per button: here Yes and No.
    return MessageDlg(Question, mtConfirmation, (1u << mbYes) | (1u << mbNo)) == mrYes;
}

bool AcceptRecordField(TWinControl* Control, const std::string& Caption, const std::string& Text) {
    // An empty fault means the text may be stored.
    const std::string fault = RecordFieldFault(Text);
    if (fault.empty()) return true;
    MessageDlg("The " + Caption + " may not hold " + fault + ".", mtError, 1u << mbOK);
    // Focus is moved only when the control can take it.
    if (Control->CanFocus()) Control->SetFocus();
    return false;
}
