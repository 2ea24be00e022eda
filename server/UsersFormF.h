// The user dialog ("User's properties..."): one account's login, password, group, name,
// telephone, notes and home folder, its rights at home and in all other folders, its
// SITE commands and whether its home shows as the root. The settings dialog fills it
// from a line of "Users.dat" and takes the line it builds when it returns OK; the dialog
// itself writes nothing. "Additional..." edits the user's virtual folders
// (TAdditionalDirs), which live in a file of their own and are written as they change;
// the dialog remembers each such file as it was before, so that the settings dialog can
// put back those of a cancelled new account, and of a login that no account has, once the
// dialog closed.
//
// Created when opened, shown modally and freed when closed.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

#include "server/ServerLimits.h"
#include "ui/Forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDirectoryEdit;
class TEdit;
class TEditX;
class TMemo;
class TStrings;

class TUsersForm : public TForm {
public:
    explicit TUsersForm(TComponent* Owner);

    TEditX* EditX1 = nullptr;          // "Login name:"
    TEdit* Edit1 = nullptr;            // "Password:"
    TComboBox* ComboBox1 = nullptr;    // "Group:", free text
    TEditX* EditX3 = nullptr;          // "User name:"
    TEditX* EditX2 = nullptr;          // "Telephone:"
    TMemo* Memo1 = nullptr;            // "Notes:"
    TDirectoryEdit* sDir = nullptr;    // "Home directory:"
    TCheckBox* RootBox = nullptr;      // "Display as ROOT directory"
    TButton* Button1 = nullptr;        // "Additional..."
    TButton* OkBtn = nullptr;
    // The rights boxes, named as the grid places them (see RightsBox).
    TCheckBox* CheckBox1 = nullptr;
    TCheckBox* CheckBox2 = nullptr;
    TCheckBox* CheckBox3 = nullptr;
    TCheckBox* CheckBox4 = nullptr;
    TCheckBox* CheckBox5 = nullptr;
    TCheckBox* CheckBox6 = nullptr;
    TCheckBox* CheckBox7 = nullptr;
    TCheckBox* CheckBox8 = nullptr;
    TCheckBox* CheckBox9 = nullptr;
    TCheckBox* CheckBox10 = nullptr;

    // The box of a position (1-10) of the rights, and of the SITE command mask (1-11:
    // HELP, COPY, ZIP, UNZIP, ATTRIB, DELETE, RENAME, CALL, TYPE, EXEC, PASSWD).
    TCheckBox* RightsBox(int Position) const;
    TCheckBox* CommandBox(int Position) const;

    // The group choices: the name of each line of the group list.
    void SetGroupChoices(const TStrings& Groups);
    // The controls from a line of "Users.dat". A rights position the line does not
    // reach leaves its box unchecked; a command position beyond the mask counts as '0'.
    void ShowRecord(const std::string& Record);
    // The line of "Users.dat" that the controls make: ten rights positions and eleven
    // command positions always.
    std::string BuildRecord();

    // "Additional...": the user's virtual folders, under the login as it is typed.
    void Button1Click(TObject* Sender);
    // The ".dir" files that "Additional..." opened, by their names in the folder
    // "Users", each with its text from before the first time (none: there was no file).
    using TDirFiles = std::map<std::string, std::optional<std::string>>;
    const TDirFiles& DirFilesBefore() const { return m_dirFilesBefore; }
    // OK is refused, with a message, while a field would break the record.
    void FormCloseQuery(TObject* Sender, bool& CanClose);

private:
    bool FieldsAcceptable();
    std::array<TCheckBox*, kSiteMaskLength> m_commandBoxes{};
    TDirFiles m_dirFilesBefore;
};
