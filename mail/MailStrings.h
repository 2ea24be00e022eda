// The mail library's string table: the socket layer's texts (57000-57021), the
// sockets' error descriptions (ids equal to their error numbers, 10000 for "no error")
// and the message texts (57100-57118).
#pragma once

#include <string>

// Socket layer.
constexpr int sTimedOut = 57000;
constexpr int sCanceled = 57001;
constexpr int sServerRequired = 57002;
constexpr int sInvalidWinsockVersion = 57003;
constexpr int sErrorResolvingHost = 57004;
constexpr int sServiceNameRequired = 57005;
constexpr int sConnectFirst = 57008;
constexpr int sFunctionNotFound = 57010;
constexpr int sWinsockNotLoaded = 57011;
constexpr int sWinsockNotFound = 57012;
constexpr int sInvalidReply = 57014;

// Messages.
constexpr int sSenderRequired = 57100;
constexpr int sRecipientRequired = 57101;
constexpr int sMailMessageRequired = 57102;
constexpr int sMultipartPreamble = 57106;
constexpr int sUnableToRetrieveHeaders = 57107;
constexpr int sContentTypeMissing = 57108;
constexpr int sNoClosingBoundary = 57109;
constexpr int sNoBoundary = 57110;
constexpr int sAttachmentDecodeError = 57111;
constexpr int sNewsgroupRequired = 57115;
constexpr int sSubjectRequired = 57116;

// The text of id; "" when the table has none.
std::string LoadMailString(int id);
