// The settings dialog ("Server setup"). It is created at start-up and lives until the
// program ends: it owns the group, user and folder lists read from "Groups.dat",
// "Users.dat" and "Folders.dat", and the settings of "vantor.ini", which it reads when
// it is created and writes when it is destroyed. Its option controls are for the
// administrator to edit; the options that the server serves by are one value
// (TServerSettings) that the dialog sets from them when it closes. The main window reads
// the user list and that value while serving, on the loop's thread.
//
// Its pages list the users, groups and virtual folders; adding, editing or removing one
// runs its property dialog (TUsersForm, TGroupsForm, TFoldersForm), which writes
// nothing itself: the settings dialog builds the record, puts it in its list and
// rewrites the whole file at once. Sources by concern: SetupFormF.cpp (life, settings,
// files), SetupFormAccounts.cpp (the pages of users, groups and folders).
#pragma once

#include <memory>
#include <string>

#include "ui/Forms.h"

class TCheckBox;
class TComboBox;
class TDirectoryEdit;
class TExSpeedButton;
class TExSpinEdit;
class TFormStorage;
class TListView;
class TPageControlX;
class TRadioButton;
class TStringList;
class TTabSheetX;
class TToolbarX;

// The address the server listens on when the settings name none: every interface.
constexpr const char* kEveryInterface = "0.0.0.0";

// The options of "vantor.ini" that the server reads while it serves.
struct TServerSettings {
    bool AllowAnonymous = true;  // [Anonymous] Allow
    bool EmailPassword = true;   // [Anonymous] EmailPassword: an anonymous password holds '@'
    bool StartInTray = false;    // [StartUp] ServiceTray
    // [StartUp] sAddress: the address to listen on, an interface's or every one's.
    std::string ListenAddress = kEveryInterface;
};

class TSetupForm : public TForm {
public:
    explicit TSetupForm(TComponent* Owner);
    // Writes the settings to "vantor.ini".
    ~TSetupForm() override;

    // --- Components of the stored form ---------------------------------------------
    TPageControlX* PageControlX1 = nullptr;
    TTabSheetX* TabSheetX1 = nullptr;  // "Users"
    TTabSheetX* TabSheetX2 = nullptr;  // "Directories" (its tab hidden)
    TTabSheetX* TabSheetX3 = nullptr;  // "Groups"
    TTabSheetX* TabSheetX4 = nullptr;  // "Options"
    TTabSheetX* TabSheetX5 = nullptr;  // "Logs"
    TToolbarX* ToolbarX1 = nullptr;
    TExSpeedButton* ExSpeedButton4 = nullptr;   // closes the dialog
    TExSpeedButton* ExSpeedButton1 = nullptr;   // "Add user"
    TExSpeedButton* ExSpeedButton6 = nullptr;   // "Edit user"
    TExSpeedButton* ExSpeedButton7 = nullptr;   // "Remove user"
    TExSpeedButton* ExSpeedButton2 = nullptr;   // "Add group"
    TExSpeedButton* ExSpeedButton3 = nullptr;   // "Edit group"
    TExSpeedButton* ExSpeedButton5 = nullptr;   // "Remove group"
    TExSpeedButton* ExSpeedButton8 = nullptr;   // "Add virtual directory" (hidden)
    TExSpeedButton* ExSpeedButton9 = nullptr;   // "Edit virtual directory" (hidden)
    TExSpeedButton* ExSpeedButton10 = nullptr;  // "Remove virtual directory" (hidden)
    TListView* ListView1 = nullptr;             // the users
    TListView* ListView2 = nullptr;             // the groups
    TListView* ListView3 = nullptr;             // the virtual folders (hidden)
    TFormStorage* FormStorage1 = nullptr;

    // --- Option controls -----------------------------------------------------------
    TCheckBox* CheckBox1 = nullptr;        // "Allow anonymous logins"
    TRadioButton* RadioButton1 = nullptr;  // "Email address..."
    TRadioButton* RadioButton2 = nullptr;  // "Allow empty password..."
    TComboBox* ComboBox1 = nullptr;        // default folder of anonymous logins (hidden)
    TDirectoryEdit* DirectoryEdit1 = nullptr;  // "Top level folder:"
    TCheckBox* CheckBox2 = nullptr;        // detailed log of up- and downloads
    TCheckBox* CheckBox3 = nullptr;        // accumulating count log
    TCheckBox* CheckBox4 = nullptr;        // "Start up as service in tray..."
    TExSpinEdit* ExSpinEdit1 = nullptr;    // the port

    // --- Handlers ------------------------------------------------------------------
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void ExSpeedButton4Click(TObject* Sender);   // close
    void ExSpeedButton1Click(TObject* Sender);   // add user
    void ExSpeedButton6Click(TObject* Sender);   // edit user (also a double click on a user)
    void ExSpeedButton7Click(TObject* Sender);   // remove user
    void ExSpeedButton2Click(TObject* Sender);   // add group
    void ExSpeedButton3Click(TObject* Sender);   // edit group (also a double click on a group)
    void ExSpeedButton5Click(TObject* Sender);   // remove group
    void ExSpeedButton8Click(TObject* Sender);   // add virtual folder
    void ExSpeedButton9Click(TObject* Sender);   // edit virtual folder
    void ExSpeedButton10Click(TObject* Sender);  // remove virtual folder

    // The list views filled again from the lists, one item per line; each item keeps
    // the index of its line (Data), which names the record to edit or remove.
    void RefreshUserList();
    void RefreshGroupList();
    void RefreshFolderList();

    // --- The account lists, one record a line --------------------------------------
    TStringList* GroupList() const { return m_groupList.get(); }
    TStringList* UserList() const { return m_userList.get(); }
    TStringList* FolderList() const { return m_folderList.get(); }

    // Reads every option of "vantor.ini" but Installed into its control (the address,
    // which has none, into the settings value); a missing key leaves the control as it
    // is. The settings value follows the controls.
    void LoadSettings();
    // Writes every option but Installed from its control (the address from the value).
    void SaveSettings();
    // The options the server serves by, as the dialog last closed (or loaded) them.
    const TServerSettings& Settings() const { return m_settings; }
    // The stored form of a password and back (one mapping, its own inverse).
    std::string ScramblePassword(const std::string& Text) const;
    std::string UnscramblePassword(const std::string& Stored) const;
    // Sets the password of the first account named Login (any case), rewriting
    // "Users.dat" from the file's present content; raises ESiteReply "550 Unable to locate
    // user \"Login\"" when no account has that name, and the file error when there is no
    // file.
    void SetUserPassword(const std::string& Login, const std::string& NewPassword);
    // The port chosen, as the server component takes it ("21"; "0" while "vantor.ini"
    // lets the system pick one and the port box has not been edited since).
    std::string PortText() const;
    // The port a spin edit holds, in its range also while a number typed past it has
    // not been corrected yet (the dialog can close without the edit being left).
    static int PortOf(TExSpinEdit* Edit);
    // Why the port of "vantor.ini" was not taken (a value outside 0-65535 gives the
    // default port); empty when it was, or when the file names none.
    const std::string& PortWarning() const { return m_portWarning; }

    // The files in the program folder (Windows paths).
    static std::string SettingsFileName();
    static std::string UsersFileName();
    static std::string GroupsFileName();
    static std::string FoldersFileName();
    // The folder of the ".dir" files, with its closing backslash.
    static std::string UsersFolder();

protected:
    // A closing dialog gives its options to the server.
    void DoHide() override;

private:
    // The settings value set from the option controls.
    void TakeSettings();
    void LoadAccountFiles();
    // Rewrites FileName from List after a change. A file that cannot be written is
    // reported in a message box and List is read back from the file as it stayed (or
    // emptied when there is none), so that nothing shows what was not saved.
    void SaveAfterChange(TStringList& List, const std::string& FileName);
    // The property dialogs, for line Line of their list or (-1) for a new record: the
    // record the dialog gives back on OK is stored and saved, and the list view follows.
    void EditUser(int Line);
    void EditGroup(int Line);
    void EditFolder(int Line);
    // Record in List at Line (-1: added at the end), then FileName rewritten.
    void StoreRecord(TStringList& List, int Line, const std::string& Record, const std::string& FileName);
    // The line of the item selected in View deleted from List once the administrator
    // confirms Question followed by the record's name and "?"; FileName rewritten. False
    // when nothing changed.
    bool RemoveSelected(TListView* View, TStringList& List, const std::string& FileName, const std::string& Question);
    // The line that the selected item of View stands for, or -1 without one.
    static int SelectedLine(TListView* View);
    // The ".dir" file of a removed user's Login deleted, unless a remaining account uses
    // it: a new account of that login starts without the old virtual folders. A file that
    // cannot be deleted is reported in a message box.
    void RemoveUserDirs(const std::string& Login);

    std::unique_ptr<TStringList> m_groupList;
    std::unique_ptr<TStringList> m_userList;
    std::unique_ptr<TStringList> m_folderList;
    std::string m_portWarning;
    // "vantor.ini" lets the system pick the port: the port box, which takes no 0, shows
    // its own value meanwhile. It stands, and is written back, until the box is edited.
    bool m_systemPicksPort = false;
    TServerSettings m_settings;
};

extern TSetupForm* SetupForm;

// Whether the administrator answers Yes to Question, asked in a confirmation box.
bool Confirmed(const std::string& Question);

// Whether Text may be a field of a record line. When it may not, a message box says why,
// naming the field by Caption, and Control takes the focus: the dialog that asked stays
// open on it.
bool AcceptRecordField(TWinControl* Control, const std::string& Caption, const std::string& Text);
