// The exceptions and event types that the whole mail library shares.
#pragma once

#include <functional>
#include <string>

#include "ui/Classes.h"
#include "ui/SysUtils.h"

// A socket failure; the message is the error text as OnError left it.
class ESocketError : public Exception {
public:
    using Exception::Exception;
};

// An unexpected server reply; the message is the server's last reply line.
class EServerError : public Exception {
public:
    using Exception::Exception;
};

// The operation was cancelled ("Operation has been canceled").
class ECanceledError : public Exception {
public:
    using Exception::Exception;
};

// The time-out counter ran out ("Operation timed out").
class ETimedOutError : public Exception {
public:
    using Exception::Exception;
};

// Events of the mail components besides TNotifyEvent; the first argument is the
// component that fires.
// May change msg, which then becomes the message of the exception raised after it.
using TmxErrorEvent = std::function<void(TObject* sender, std::string& msg)>;
using TmxProgressEvent = std::function<void(TObject* sender, int perc, int transferred)>;
// Setting proceed goes on with the next recipient instead of failing the send.
using TmxAddressRejectedEvent = std::function<void(
    TObject* sender, const std::string& theAddress, const std::string& serverReply,
    bool& proceed)>;
