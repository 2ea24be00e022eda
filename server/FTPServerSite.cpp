// SITE and HELP: answered by the engine as commands it does not know, until the SITE
// extensions take this place.
#include "server/FTPServerMainF.h"

void TFtpServerForm::HandleSiteCommand(TFtpCtrlSocket*, std::string&, std::string&, std::string&) {}
