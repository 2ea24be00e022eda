// The modal dialog that edits one mail address: a name and an address in two edits.
// TmxMailAddress::Edit creates it, hands it the address, shows it and frees it; the
// dialog works on a copy of its own (created with the form, freed with it), so Cancel
// leaves the caller's address as it was.
#pragma once

#include <memory>

#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

class TmxMailAddress;

class TMailAddressDlg : public TForm {
public:
    explicit TMailAddressDlg(TComponent* owner);
    ~TMailAddressDlg() override;

    // The edited copy takes Address's name and address, and the edits show them.
    void SetAddress(const TmxMailAddress& Address);
    // The edited copy: what OK left in it.
    const TmxMailAddress& Address() const { return *m_address; }

    TPanel* Bevel1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* NameEdit = nullptr;
    TEdit* AddressEdit = nullptr;
    TButton* OKButton = nullptr;
    TButton* CancelButton = nullptr;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void OKButtonClick(TObject* Sender);

private:
    std::unique_ptr<TmxMailAddress> m_address;
};
