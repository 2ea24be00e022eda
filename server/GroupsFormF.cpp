/*
 * Moves a group record in and out of the group dialog, where the group box's Tag is the only store
 * of the kind. ShowRecord sets the Tag from the record and checks the radio button whose Tag
 * matches. A click on either button copies that button's own Tag into it. BuildRecord writes the
 * Tag back in decimal, and FormCloseQuery checks the name and default folder only on OK.
 */
#include "server/GroupsFormF.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "controls/DirectoryEdit.h"
#include "server/Accounts.h"
#include "server/ServerClasses.h"
#include "server/SetupFormF.h"
#include "ui/StdCtrls.h"

extern const char kGroupsFormFStoredForm[];

namespace {

constexpr int kGuestGroup = 1;

// The kind of a group line: its number, or Guest when the field is no whole number.
int GroupKind(const std::string& Field) {
    // strtol on an empty field would stop at the terminator with 0 and pass the end check as
    // Administrative, so this case is caught first and opens as Guest.
    if (Field.empty()) return kGuestGroup;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(Field.c_str(), &end, 10);
    // strtol skips leading blanks, but end must reach the terminator. So " 5" gives 5, while "5 ",
    // "abc" and any value outside int give Guest.
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) return kGuestGroup;
    return static_cast<int>(value);
}

}  // namespace

TGroupsForm::TGroupsForm(TComponent* Owner) : TForm(Owner) {
    RegisterServerClasses();
    RegisterHandler("RadioButton1Click", &TGroupsForm::RadioButton1Click);
    RegisterHandler("FormCloseQuery", &TGroupsForm::FormCloseQuery);
    BindField("Edit1", Edit1);
    BindField("sDir", sDir);
    BindField("GroupBox1", GroupBox1);
    BindField("RadioButton1", RadioButton1);
    BindField("RadioButton2", RadioButton2);
    ReadStoredForm(kGroupsFormFStoredForm);
}

void TGroupsForm::ShowRecord(const std::string& Record) {
    Edit1->SetText(RecordField(Record, gfName));
    sDir->SetText(RecordField(Record, gfDefaultDir));
    const int kind = GroupKind(RecordField(Record, gfKind));
    GroupBox1->SetTag(kind);
    // A kind that matches neither button's Tag, such as 7, checks neither button. It still stays
    // in the Tag, so BuildRecord writes 7 back unchanged.
    if (kind == RadioButton1->Tag()) RadioButton1->SetChecked(true);
    if (kind == RadioButton2->Tag()) RadioButton2->SetChecked(true);
}

std::string TGroupsForm::BuildRecord() const {
    return RecordLine({Edit1->Text(), sDir->Text(), std::to_string(GroupBox1->Tag())});
}

void TGroupsForm::RadioButton1Click(TObject* Sender) { GroupBox1->SetTag(static_cast<TControl*>(Sender)->Tag()); }

void TGroupsForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (ModalResult() == mrOk)
        CanClose = AcceptRecordField(Edit1, "group name", Edit1->Text()) &&
                   AcceptRecordField(sDir, "default directory", sDir->Text());
}
