// The folder dialog ("Folder's properties"): a virtual directory's name, the root it
// hangs from (the site's top-level folder or another virtual directory), its real folder
// and the read, write and execute rights of administrators and of guests. The settings
// dialog fills it from a line of "Folders.dat" and takes the line it builds when it
// returns OK; the dialog itself writes nothing. Nothing at serve time reads folders.
//
// Created when opened, shown modally and freed when closed.
#pragma once

#include <string>

#include "ui/Forms.h"

class TCheckBox;
class TComboBox;
class TDirectoryEdit;
class TEdit;
class TStrings;

class TFoldersForm : public TForm {
public:
    explicit TFoldersForm(TComponent* Owner);

    TEdit* Edit1 = nullptr;          // "Virtual directory name:"
    TComboBox* ComboBox1 = nullptr;  // "Root directory:"
    TDirectoryEdit* sDir = nullptr;  // "Real directory:"
    TCheckBox* CheckBox1 = nullptr;  // administrators: write
    TCheckBox* CheckBox2 = nullptr;  //                 read
    TCheckBox* CheckBox3 = nullptr;  //                 execute
    TCheckBox* CheckBox4 = nullptr;  // guests: write
    TCheckBox* CheckBox5 = nullptr;  //         read
    TCheckBox* CheckBox6 = nullptr;  //         execute

    // The roots offered: "[FTP ROOT] " and the top-level folder, then the name of every
    // line of Folders but line Except (-1: none left out).
    void SetRootChoices(const std::string& TopLevel, const TStrings& Folders, int Except);
    // The controls from a line of "Folders.dat": the boxes from characters 4-9 of its
    // rights.
    void ShowRecord(const std::string& Record);
    // Name, root, real folder and "rwx" followed by the six rights letters.
    std::string BuildRecord();

    // OK is refused, with a message, while a field would break the record.
    void FormCloseQuery(TObject* Sender, bool& CanClose);

private:
    // The boxes in the order of the rights text: administrators read, write, execute,
    // then guests.
    TCheckBox* RightsBox(int Index) const;
};
