// The settings dialog. It is created at start-up and lives until the program ends: it
// owns the group, user and folder lists read from "Groups.dat", "Users.dat" and
// "Folders.dat", and its option controls hold the settings of "vantor.ini", which it
// reads when it is created and writes when it is destroyed. The main window reads the
// user list and the options while serving.
#pragma once

#include <memory>
#include <string>

#include "ui/Forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TExSpinEdit;
class TRadioButton;
class TStringList;

class TSetupForm : public TForm {
public:
    explicit TSetupForm(TComponent* Owner);
    // Writes the settings to "vantor.ini".
    ~TSetupForm() override;

    // --- Option controls of the stored form ----------------------------------------
    TCheckBox* CheckBox1 = nullptr;        // "Allow anonymous logins"
    TRadioButton* RadioButton1 = nullptr;  // "Email address..."
    TRadioButton* RadioButton2 = nullptr;  // "Allow empty password..."
    TComboBox* ComboBox1 = nullptr;        // default folder of anonymous logins (hidden)
    TEdit* DirectoryEdit1 = nullptr;       // "Top level folder:"
    TCheckBox* CheckBox2 = nullptr;        // detailed log of up- and downloads
    TCheckBox* CheckBox3 = nullptr;        // accumulating count log
    TCheckBox* CheckBox4 = nullptr;        // "Start up as service in tray..."
    TExSpinEdit* ExSpinEdit1 = nullptr;    // the port
    TButton* OkBtn = nullptr;
    TButton* CancelBtn = nullptr;

    // --- The account lists, one record a line --------------------------------------
    TStringList* GroupList() const { return m_groupList.get(); }
    TStringList* UserList() const { return m_userList.get(); }
    TStringList* FolderList() const { return m_folderList.get(); }

    // Reads every option of "vantor.ini" but Installed into its control; a missing key
    // leaves the control as it is.
    void LoadSettings();
    // Writes every option but Installed from its control.
    void SaveSettings();
    // The stored form of a password and back (one mapping, its own inverse).
    std::string ScramblePassword(const std::string& Text) const;
    std::string UnscramblePassword(const std::string& Stored) const;
    // Sets the password of the first account named Login (any case), rewriting
    // "Users.dat" from the file's present content; raises "550 Unable to locate user
    // \"Login\"" when no account has that name, and the file error when there is no file.
    void SetUserPassword(const std::string& Login, const std::string& NewPassword);
    // The port chosen, as the server component takes it ("21").
    std::string PortText() const;
    // Why the port of "vantor.ini" was not taken (a value outside 1-65535 gives the
    // default port); empty when it was, or when the file names none.
    const std::string& PortWarning() const { return m_portWarning; }

    // Rewrites one account file from its list.
    void SaveGroups();
    void SaveUsers();
    void SaveFolders();

    // The files in the program folder (Windows paths).
    static std::string SettingsFileName();
    static std::string UsersFileName();
    static std::string GroupsFileName();
    static std::string FoldersFileName();
    // The folder of the ".dir" files, with its closing backslash.
    static std::string UsersFolder();

private:
    void LoadAccountFiles();

    std::unique_ptr<TStringList> m_groupList;
    std::unique_ptr<TStringList> m_userList;
    std::unique_ptr<TStringList> m_folderList;
    std::string m_portWarning;
};

extern TSetupForm* SetupForm;
