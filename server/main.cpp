// The program: the application object and the libraries' start-up objects, the splash
// window, the main window, the settings dialog and the message loop; at the end the work
// off the loop is stopped, the main window and then the settings dialog are freed, and
// the dialog writes "vantor.ini".
//
// VANTOR_HOME names the program folder (default: the executable's). VANTOR_DRIVE_C (and
// the other letters) give a drive's root folder; C: is "/" by default.
// VANTOR_LOGIN_TIMEOUT (seconds) shortens the time a connection has to log in,
// VANTOR_IDLE_TIMEOUT (seconds) the time a logged-in session may go without a command,
// VANTOR_STALL_TIMEOUT (seconds) the time a transfer may move no byte, and
// VANTOR_DATA_TIMEOUT (seconds) the time a transfer waits for its data connection, so that
// the tests that watch them need not wait minutes; none ever lengthens its time.
#include <cstdlib>
#include <string>

#include "effects/fxclass.h"
#include "platform/Paths.h"
#include "platform/Signals.h"
#include "platform/SystemInfo.h"
#include "platform/WorkPool.h"
#include "server/FTPServerMainF.h"
#include "server/SetupFormF.h"
#include "server/SplashFormF.h"
#include "ui/Forms.h"
#include "toolbars/FmProgr.h"
#include "toolbars/progress.h"

namespace {

void SetDriveRootsFromEnvironment() {
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
        const std::string name = std::string("VANTOR_DRIVE_") + drive;
        if (const char* root = std::getenv(name.c_str())) win::SetDriveRoot(drive, root);
    }
}

// Milliseconds: the seconds that the environment variable Name gives, when they are
// fewer than Current, else Current.
unsigned ShortenedFromEnvironment(const char* Name, unsigned Current) {
    const char* text = std::getenv(Name);
    const long seconds = text ? std::atol(text) : 0;
    return seconds > 0 && seconds < static_cast<long>(Current / 1000) ? static_cast<unsigned>(seconds) * 1000 : Current;
}

void SetTimeoutsFromEnvironment(TFtpServer* Server) {
    Server->SetLoginTimeout(ShortenedFromEnvironment("VANTOR_LOGIN_TIMEOUT", Server->LoginTimeout()));
    Server->SetIdleTimeout(ShortenedFromEnvironment("VANTOR_IDLE_TIMEOUT", Server->IdleTimeout()));
    Server->SetStallTimeout(ShortenedFromEnvironment("VANTOR_STALL_TIMEOUT", Server->StallTimeout()));
    Server->SetDataConnectTimeout(ShortenedFromEnvironment("VANTOR_DATA_TIMEOUT", Server->DataConnectTimeout()));
}

}  // namespace

int main() {
    win::RaiseOpenFileLimit();
    SetDriveRootsFromEnvironment();
    // What the libraries set up before any window: the application, the effect library's
    // application object (with its named mutex), the progress form and its procedure.
    EnsureApplication();
    EnsureFxApplication();
    InitializeFmProgr();
    InitializeProgress();
    // Shown until the main window's first show, which frees it.
    SplashForm = new TSplashForm(nullptr);
    SplashForm->ShowOnScreen();
    Application->SetTitle("Kestrilon's Vantor");
    TFtpServerForm* mainForm = Application->CreateForm<TFtpServerForm>();
    // A desktop keeps a window that cannot listen, where the port can be changed; with no
    // display a server that serves nothing ends, and says why.
    mainForm->SetEndsWhenUnableToListen(IsHeadless());
    SetupForm = Application->CreateForm<TSetupForm>();
    SetTimeoutsFromEnvironment(mainForm->FtpServer1);
    // The end of the desktop session, or Ctrl+C: closed as the window's Close command does.
    win::WatchTerminationSignals([mainForm] { win::PostMessage(mainForm->Handle(), win::WM_CLOSE, 0, 0); });
    Application->Run();
    // The one place where the program's end waits for work off the loop: a SITE copy or
    // archive under way stops within a second, before the window it works for goes.
    win::WorkPool::Instance().Stop();
    const int status = mainForm->ExitStatus();
    delete mainForm;
    delete SetupForm;
    FinalizeFmProgr();
    return status;
}
