#include "mail/msmb.h"

void TmxMailBase::Connect() {
    if (Connected()) return;
    Open();
    Login();
}

void TmxMailBase::Disconnect() {
    if (!Connected()) return;
    Logout();
    Close();
}
