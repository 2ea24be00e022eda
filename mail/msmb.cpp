#include "mail/msmb.h"

void TmxMailBase::Connect() {
    if (Connected()) return;
    Open();
    Login();
}

void TmxMailBase::Disconnect() {
    if (!Connected()) return;
    // The socket is closed even when the server answers the log-out badly.
    try {
        Logout();
    } catch (...) {
        Close();
        throw;
    }
    Close();
}
