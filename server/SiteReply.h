// How a SITE or HELP command says how it ended. A command that fails raises ESiteReply
// with the whole reply it fails with ("501 Permission denied!"); anything else raised
// inside a command (a file error, a damaged archive, std::bad_alloc) is answered "500 "
// and its message. The same rule holds on the loop and for work off the loop, so that no
// failure of a command reaches the process. Stateless; any thread.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "ui/SysUtils.h"

// A SITE command's failure whose message is the reply, sent as it stands.
class ESiteReply : public Exception {
public:
    using Exception::Exception;
};

// "230 SITE " + Sub + " command successful!"
std::string SiteSuccessReply(const std::string& Sub);

// The reply to Failure, raised by a SITE command: an ESiteReply's message, or "500 " and
// the message of any other error, as Shown gives it when given (a text that may name a
// folder the client does not see).
std::string SiteFailureReply(std::exception_ptr Failure,
                             const std::function<std::string(const std::string&)>& Shown = nullptr);
