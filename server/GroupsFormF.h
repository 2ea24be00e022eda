// The group dialog ("Group's properties"): a group's name, its default folder (hidden)
// and its kind, administrative or guest, which the rights group box keeps in its Tag.
// The settings dialog fills it from a line of "Groups.dat" and takes the line it builds
// when it returns OK; the dialog itself writes nothing. Nothing at serve time reads
// groups.
//
// Created when opened, shown modally and freed when closed.
#pragma once

#include <string>

#include "ui/Forms.h"

class TDirectoryEdit;
class TEdit;
class TGroupBox;
class TRadioButton;

class TGroupsForm : public TForm {
public:
    explicit TGroupsForm(TComponent* Owner);

    TEdit* Edit1 = nullptr;                // "Group name:"
    TDirectoryEdit* sDir = nullptr;        // "Default directory:" (hidden)
    TGroupBox* GroupBox1 = nullptr;        // "[ Rights ]": Tag holds the kind
    TRadioButton* RadioButton1 = nullptr;  // "Administrative", Tag 0
    TRadioButton* RadioButton2 = nullptr;  // "Guest", Tag 1

    // The controls from a line of "Groups.dat": a kind that is no number opens as Guest.
    void ShowRecord(const std::string& Record);
    // Name, default folder and the kind in decimal.
    std::string BuildRecord() const;

    // Either radio button: its Tag becomes the kind.
    void RadioButton1Click(TObject* Sender);
    // OK is refused, with a message, while a field would break the record.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
};
