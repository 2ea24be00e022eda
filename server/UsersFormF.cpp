/*
 * Moves one account between a line of "Users.dat" and the dialog's controls: ShowRecord splits the
 * line into fields and sets each control, and BuildRecord reads the controls back into a line in
 * the same field order. Rights positions map to the ten rights boxes through a fixed table, and
 * SITE command positions map to the boxes bound from "CheckBox11" on. Before "Additional..." opens
 * the folder dialog for a login, that login's ".dir" file is recorded as it stood, once per name.
 * Closing with OK runs the field checks, which can keep the dialog open.
 */
#include "server/UsersFormF.h"

#include "controls/DirectoryEdit.h"
#include "server/AccessRights.h"
#include "server/Accounts.h"
#include "server/AdditionalDirsF.h"
#include "server/ServerClasses.h"
#include "server/SetupFormF.h"
#include "toolbars/DockBars.h"
#include "ui/Classes.h"
#include "ui/Dialogs.h"
#include "ui/FileUtils.h"
#include "ui/StdCtrls.h"

// Read at the end of the constructor, after every handler and field has been registered under its
// name.
extern const char kUsersFormFStoredForm[];

namespace {

// The letter that each rights position grants (directory read, make, execute at home
// and elsewhere, then file read and write at home and elsewhere).
constexpr char kRightsLetters[] = "rwxrwxrwrw";

}  // namespace

TUsersForm::TUsersForm(TComponent* Owner) : TForm(Owner) {
    RegisterServerClasses();
    RegisterHandler("Button1Click", &TUsersForm::Button1Click);
    RegisterHandler("FormCloseQuery", &TUsersForm::FormCloseQuery);
    BindField("EditX1", EditX1);
    BindField("Edit1", Edit1);
    BindField("ComboBox1", ComboBox1);
    BindField("EditX3", EditX3);
    BindField("EditX2", EditX2);
    BindField("Memo1", Memo1);
    BindField("sDir", sDir);
    BindField("RootBox", RootBox);
    BindField("Button1", Button1);
    BindField("OkBtn", OkBtn);
    BindField("CheckBox1", CheckBox1);
    BindField("CheckBox2", CheckBox2);
    BindField("CheckBox3", CheckBox3);
    BindField("CheckBox4", CheckBox4);
    BindField("CheckBox5", CheckBox5);
    BindField("CheckBox6", CheckBox6);
    BindField("CheckBox7", CheckBox7);
    BindField("CheckBox8", CheckBox8);
    BindField("CheckBox9", CheckBox9);
    BindField("CheckBox10", CheckBox10);
    // Position i+1 of the command mask is bound to "CheckBox" plus (11+i), so position 1 (HELP) is
    // CheckBox11.
    for (int i = 0; i < kSiteMaskLength; ++i)
        BindField("CheckBox" + std::to_string(11 + i), m_commandBoxes[static_cast<std::size_t>(i)]);
    ReadStoredForm(kUsersFormFStoredForm);
}

// Position runs from 1 to kRightsLength; the table is not in name order, so position 4 is
// CheckBox6 and position 6 is CheckBox4.
TCheckBox* TUsersForm::RightsBox(int Position) const {
    TCheckBox* const boxes[kRightsLength] = {CheckBox1, CheckBox2, CheckBox3, CheckBox6, CheckBox5,
                                             CheckBox4, CheckBox7, CheckBox9, CheckBox8, CheckBox10};
    return boxes[Position - 1];
}

// Positions count from 1, so position 1 is m_commandBoxes[0].
TCheckBox* TUsersForm::CommandBox(int Position) const { return m_commandBoxes[static_cast<std::size_t>(Position - 1)]; }

// Replaces the existing choices rather than adding to them.
void TUsersForm::SetGroupChoices(const TStrings& Groups) {
    TStrings* items = ComboBox1->Items();
    items->Clear();
    for (int i = 0; i < Groups.Count(); ++i) items->Add(RecordField(Groups.Strings(i), gfName));
}

void TUsersForm::ShowRecord(const std::string& Record) {
    EditX1->SetText(RecordField(Record, ufLogin));
    Edit1->SetText(ScramblePassword(RecordField(Record, ufPassword)));
    ComboBox1->SetText(RecordField(Record, ufGroup));
    EditX3->SetText(RecordField(Record, ufUserName));
    EditX2->SetText(RecordField(Record, ufTelephone));
    Memo1->SetText(DecodeNotes(RecordField(Record, ufNotes)));
    sDir->SetText(RecordField(Record, ufHomeDir));
    const std::string rights = RecordField(Record, ufRights);
    // Position n asks for the letter kRightsLetters[n-1]; for example, position 3 asks for 'x'.
    for (int position = 1; position <= kRightsLength; ++position)
        RightsBox(position)->SetChecked(HasRight(rights, position, kRightsLetters[position - 1]));
    const std::string commands = RecordField(Record, ufSiteCommands);
    for (int position = 1; position <= kSiteMaskLength; ++position)
        CommandBox(position)->SetChecked(static_cast<int>(commands.size()) >= position && commands[position - 1] == '1');
    // Only the exact text "True" checks the box.
    RootBox->SetChecked(RecordField(Record, ufHomeAsRoot) == "True");
}

std::string TUsersForm::BuildRecord() {
    const std::string rights =
        RightsText(kRightsLetters, [this](int position) { return RightsBox(position)->Checked(); });
    // Starts as eleven '0's, so with only box 2 checked the mask becomes "01000000000".
    std::string commands(kSiteMaskLength, '0');
    for (int position = 1; position <= kSiteMaskLength; ++position)
        if (CommandBox(position)->Checked()) commands[position - 1] = '1';
    return RecordLine({EditX1->Text(), ScramblePassword(Edit1->Text()), ComboBox1->Text(), EditX3->Text(),
                       EditX2->Text(), EncodeNotes(Memo1->Text()), sDir->Text(), rights, commands,
                       RootBox->Checked() ? "True" : "False"});
}

void TUsersForm::Button1Click(TObject*) {
    // The folders are kept in a file named after the login: without one there is none.
    if (Trim(EditX1->Text()).empty()) {
        MessageDlg("Give the user a login name first.", mtInformation, 1u << mbOK);
        EditX1->SetFocus();
        return;
    }
    const std::string name = UserDirFileName(EditX1->Text());
    // Only the first click for a name records its file, so later clicks keep the text from before
    // any edit.
    if (!m_dirFilesBefore.count(name)) {
        const std::string fileName = TSetupForm::UsersFolder() + name;
        // Stays empty when there is no file, which records that none existed.
        std::optional<std::string> before;
        if (FileExists(fileName)) {
            TStringList lines;
            LoadRecordFile(lines, fileName);
            before = lines.Text();
        }
        m_dirFilesBefore.emplace(name, before);
    }
    // Owned by this scope and freed when the handler returns.
    TAdditionalDirs dialog(nullptr);
    dialog.Execute(EditX1->Text());
}

void TUsersForm::FormCloseQuery(TObject*, bool& CanClose) {
    // Only an OK close is checked; any other close goes ahead without checks.
    if (ModalResult() == mrOk) CanClose = FieldsAcceptable();
}

// Checks run in this order and stop at the first refusal: an empty login, then each record field,
// then the password. The refused control takes the focus.
bool TUsersForm::FieldsAcceptable() {
    if (Trim(EditX1->Text()).empty()) {
        MessageDlg("The login name may not be empty.", mtError, 1u << mbOK);
        EditX1->SetFocus();
        return false;
    }
    // Line breaks in the notes are coded in the record; the separator is not.
    if (!AcceptRecordField(EditX1, "login name", EditX1->Text()) ||
        !AcceptRecordField(ComboBox1, "group", ComboBox1->Text()) ||
        !AcceptRecordField(EditX3, "user name", EditX3->Text()) ||
        !AcceptRecordField(EditX2, "telephone", EditX2->Text()) ||
        !AcceptRecordField(Memo1, "notes", EncodeNotes(Memo1->Text())) ||
        !AcceptRecordField(sDir, "home directory", sDir->Text()))
        return false;
    // A password that the account file cannot give back as typed would never log in.
    const std::string fault = PasswordFault(Edit1->Text());
    if (fault.empty()) return true;
    MessageDlg("The password may not " + fault + ".", mtError, 1u << mbOK);
    Edit1->SetFocus();
    return false;
}
