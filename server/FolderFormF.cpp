/*
 * Moves a folder record in and out of the folder dialog. ShowRecord splits a record into the name,
 * root, real folder and rights controls, and BuildRecord joins the current values back through
 * RecordLine. The rights text is the fixed "rwx" prefix followed by six letters, one for each
 * check box. RightsBox is the single map from a letter's index to its box, and both directions use
 * it, so they stay in step. FormCloseQuery checks the three text fields only when the dialog
 * closes with OK.
 */
#include "server/FolderFormF.h"

#include "controls/DirectoryEdit.h"
#include "server/AccessRights.h"
#include "server/Accounts.h"
#include "server/ServerClasses.h"
#include "server/SetupFormF.h"
#include "ui/StdCtrls.h"

extern const char kFolderFormFStoredForm[];

namespace {

// The rights of a folder line: "rwx", then read, write and execute of administrators
// and of guests.
constexpr char kFolderRightsPrefix[] = "rwx";
// Letter i is the one that box i writes when checked and the one ShowRecord looks for at that
// box's position.
constexpr char kFolderRightsLetters[] = "rwxrwx";
constexpr int kFolderRights = 6;

}  // namespace

TFoldersForm::TFoldersForm(TComponent* Owner) : TForm(Owner) {
    RegisterServerClasses();
    RegisterHandler("FormCloseQuery", &TFoldersForm::FormCloseQuery);
    BindField("Edit1", Edit1);
    BindField("ComboBox1", ComboBox1);
    BindField("sDir", sDir);
    BindField("CheckBox1", CheckBox1);
    BindField("CheckBox2", CheckBox2);
    BindField("CheckBox3", CheckBox3);
    BindField("CheckBox4", CheckBox4);
    BindField("CheckBox5", CheckBox5);
    BindField("CheckBox6", CheckBox6);
    ReadStoredForm(kFolderFormFStoredForm);
}

TCheckBox* TFoldersForm::RightsBox(int Index) const {
    // Index must be 0-5, and nothing checks the range. The array's order, not the fields' numbers,
    // sets the mapping: index 0 is CheckBox2, index 1 is CheckBox1.
    TCheckBox* const boxes[kFolderRights] = {CheckBox2, CheckBox1, CheckBox3, CheckBox5, CheckBox4, CheckBox6};
    return boxes[Index];
}

void TFoldersForm::SetRootChoices(const std::string& TopLevel, const TStrings& Folders, int Except) {
    TStrings* items = ComboBox1->Items();
    items->Clear();
    // This is always the first item, so an empty Folders still leaves one choice.
    items->Add("[FTP ROOT] " + TopLevel);
    // An Except of -1, or any value outside 0 to Count()-1, skips nothing.
    for (int i = 0; i < Folders.Count(); ++i)
        if (i != Except) items->Add(RecordField(Folders.Strings(i), ffName));
}

void TFoldersForm::ShowRecord(const std::string& Record) {
    Edit1->SetText(RecordField(Record, ffName));
    ComboBox1->SetText(RecordField(Record, ffRoot));
    sDir->SetText(RecordField(Record, ffRealDir));
    const std::string rights = RecordField(Record, ffRights);
    // The boxes' letters follow the prefix.
    const int first = static_cast<int>(sizeof kFolderRightsPrefix - 1);
    for (int i = 0; i < kFolderRights; ++i)
        RightsBox(i)->SetChecked(HasRight(rights, first + i + 1, kFolderRightsLetters[i]));
}

std::string TFoldersForm::BuildRecord() {
    const std::string rights =
        kFolderRightsPrefix +
        RightsText(kFolderRightsLetters, [this](int position) { return RightsBox(position - 1)->Checked(); });
    return RecordLine({Edit1->Text(), ComboBox1->Text(), sDir->Text(), rights});
}

void TFoldersForm::FormCloseQuery(TObject*, bool& CanClose) {
    // Cancel leaves CanClose as it came. With OK, && stops at the first rejected field, so the
    // later fields are not checked.
    if (ModalResult() == mrOk)
        CanClose = AcceptRecordField(Edit1, "virtual directory name", Edit1->Text()) &&
                   AcceptRecordField(ComboBox1, "root directory", ComboBox1->Text()) &&
                   AcceptRecordField(sDir, "real directory", sDir->Text());
}
