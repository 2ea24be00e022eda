#include "mail/msaddred.h"

#include "mail/MailLimits.h"
#include "mail/msmsgcls.h"

namespace {

// The class library has no bevel control; a panel with a lowered outer and a raised
// inner edge of one pixel draws the same etched frame. Being a window, it would cover
// sibling labels (they are painted by their parent), so the labels and edits sit inside
// it, at positions 8 pixels less than on the form.
const char kMailAddressDlgForm[] = R"(
MailAddressDlg : TMailAddressDlg {
  Caption = "Address"
  BorderStyle = bsDialog
  Position = poScreenCenter
  ClientWidth = 240
  ClientHeight = 124
  Color = clBtnFace
  Font.Name = "MS Sans Serif"
  Font.Size = 8
  OnCreate -> FormCreate
  OnDestroy -> FormDestroy
  Bevel1 : TPanel {
    Left = 8 Top = 8 Width = 224 Height = 77
    BevelOuter = bvLowered BevelInner = bvRaised BevelWidth = 1 Caption = ""
    Label1 : TLabel { Left = 12 Top = 16 Caption = "Name" }
    NameEdit : TEdit { Left = 64 Top = 12 Width = 148 Height = 21 TabOrder = 0 }
    Label2 : TLabel { Left = 12 Top = 48 Caption = "Address" }
    AddressEdit : TEdit { Left = 64 Top = 44 Width = 148 Height = 21 TabOrder = 1 }
  }
  OKButton : TButton {
    Left = 76 Top = 93 Width = 75 Height = 25 Caption = "OK"
    Default = True ModalResult = 1 TabOrder = 1 OnClick -> OKButtonClick
  }
  CancelButton : TButton {
    Left = 157 Top = 93 Width = 75 Height = 25 Caption = "Cancel"
    Cancel = True ModalResult = 2 TabOrder = 2
  }
}
)";

std::string Cut(const std::string& text) {
    return text.substr(0, kMaxAddressField);
}

}  // namespace

TMailAddressDlg::TMailAddressDlg(TComponent* owner) : TForm(owner) {
    RegisterHandler("FormCreate", &TMailAddressDlg::FormCreate);
    RegisterHandler("FormDestroy", &TMailAddressDlg::FormDestroy);
    RegisterHandler("OKButtonClick", &TMailAddressDlg::OKButtonClick);
    BindField("Bevel1", Bevel1);
    BindField("Label1", Label1);
    BindField("Label2", Label2);
    BindField("NameEdit", NameEdit);
    BindField("AddressEdit", AddressEdit);
    BindField("OKButton", OKButton);
    BindField("CancelButton", CancelButton);
    ReadStoredForm(kMailAddressDlgForm);
}

TMailAddressDlg::~TMailAddressDlg() {
    // OnDestroy runs while this dialog is still whole; the form's own destructor would
    // run it after the edited address is gone.
    DoDestroy();
    OnDestroy = nullptr;
}

void TMailAddressDlg::FormCreate(TObject*) {
    m_address = std::make_unique<TmxMailAddress>();
}

void TMailAddressDlg::FormDestroy(TObject*) {
    m_address.reset();
}

void TMailAddressDlg::SetAddress(const TmxMailAddress& Address) {
    m_address->Assign(&Address);
    NameEdit->SetText(m_address->Name());
    AddressEdit->SetText(m_address->Address());
}

void TMailAddressDlg::OKButtonClick(TObject*) {
    m_address->SetName(Cut(NameEdit->Text()));
    m_address->SetAddress(Cut(AddressEdit->Text()));
}
