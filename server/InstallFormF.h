// The first-run wizard ("Vantor installation...."): two pages, without tabs, that ask for
// the FTP site's root folder and port, then for the anonymous login's options. Finish
// creates the root folder when the administrator agrees, adds the account of anonymous
// logins when they are allowed, and writes the first settings to "vantor.ini" with
// Installed set; Cancel writes nothing, so the wizard comes again at the next start.
//
// Created by CheckInstalled, shown modally and freed when closed.
#pragma once

#include <string>

#include "ui/Forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDirectoryEdit;
class TExSpinEdit;
class TPageControlX;
class TRadioButton;
class TTabSheetX;

class TInstallForm : public TForm {
public:
    explicit TInstallForm(TComponent* Owner);

    TPageControlX* PageControlX1 = nullptr;
    TTabSheetX* TabSheetX1 = nullptr;          // root folder and port
    TTabSheetX* TabSheetX2 = nullptr;          // anonymous logins
    TDirectoryEdit* DirectoryEdit1 = nullptr;  // the root folder
    TExSpinEdit* ExSpinEdit1 = nullptr;        // "Port:"
    TCheckBox* CheckBox1 = nullptr;            // "Allow anonymous logins"
    TComboBox* ComboBox1 = nullptr;            // "Default directory:" (hidden)
    TRadioButton* RadioButton1 = nullptr;      // "Email address..."
    TRadioButton* RadioButton2 = nullptr;      // "Allow empty password..."
    TButton* CancelBtn = nullptr;
    TButton* PrevBtn = nullptr;
    TButton* NextBtn = nullptr;
    TButton* FinishBtn = nullptr;

    void FormShow(TObject* Sender);
    // The next page, round the end; from then on Finish is the default button.
    void NextBtnClick(TObject* Sender);
    // The page before, round the start.
    void PrevBtnClick(TObject* Sender);
    void CancelBtnClick(TObject* Sender);
    // Creates a missing root folder once the administrator agrees, writes the settings
    // and closes. A refusal, or a folder or file that cannot be made, keeps the wizard
    // open (the failure in a message box).
    void FinishBtnClick(TObject* Sender);

    // The wizard's settings into "vantor.ini", Installed last.
    void SaveInstallSettings();
};

// Each '\'-separated part of Folder in turn, made by its full path when missing, so
// that nothing depends on (or changes) the process's current folder; raises when a
// level cannot be made.
void CreateRootFolder(const std::string& Folder);

// Without an account named "anonymous", anonymous logins are refused: the wizard that
// allows them adds one to "Users.dat" whose home is Root, unless one exists already.
// Raises when the file cannot be read or written.
void AddAnonymousAccount(const std::string& Root);

// Runs the first-run wizard while [Setup] Installed of "vantor.ini" is not set.
void CheckInstalled();
