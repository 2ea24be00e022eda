// The program: the application object, the splash window, the main window, the
// settings dialog and the message loop; at the end the main window and then the settings dialog are freed, and
// the dialog writes "vantor.ini".
//
// VANTOR_HOME names the program folder (default: the executable's). VANTOR_DRIVE_C (and
// the other letters) give a drive's root folder; C: is "/" by default.
#include <cstdlib>
#include <string>

#include "platform/Paths.h"
#include "platform/Signals.h"
#include "server/FTPServerMainF.h"
#include "server/SetupFormF.h"
#include "server/SplashFormF.h"

namespace {

void SetDriveRootsFromEnvironment() {
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        const std::string name = std::string("VANTOR_DRIVE_") + drive;
        if (const char* root = std::getenv(name.c_str())) win::SetDriveRoot(drive, root);
    }
}

}  // namespace

int main() {
    SetDriveRootsFromEnvironment();
    EnsureApplication();
    // Shown until the main window's first show, which frees it.
    SplashForm = new TSplashForm(nullptr);
    SplashForm->Show();
    SplashForm->Repaint();
    Application->ProcessMessages();
    Application->SetTitle("Kestrilon's Vantor");
    TFtpServerForm* mainForm = Application->CreateForm<TFtpServerForm>();
    SetupForm = Application->CreateForm<TSetupForm>();
    // The end of the desktop session, or Ctrl+C: closed as the window's Close command does.
    win::WatchTerminationSignals([mainForm] { win::PostMessage(mainForm->Handle(), win::WM_CLOSE, 0, 0); });
    Application->Run();
    delete mainForm;
    delete SetupForm;
    return 0;
}
