// TmxMailBase: the frame of line-oriented mail protocol clients on TblSocket: Connect
// opens and logs in, Disconnect logs out and closes; the protocol supplies Login and
// Logout.
#pragma once

#include "mail/agsocket.h"

class TmxMailBase : public TblSocket {
public:
    using TblSocket::TblSocket;

    virtual void Login() {}
    virtual void Logout() {}

    // Opens and logs in unless connected.
    void Connect();
    // Logs out and closes when connected; closes also when logging out fails.
    void Disconnect();
};
