/*
 * Registers, once per process, the classes that the server's stored forms may name, so that
 * reading a stored form can create them by name and set their properties and events. The FTP
 * server and the zip archiver are described here property by property. The lower libraries
 * register through their own functions, and the windows are registered last, by class name only.
 * Every form's constructor calls RegisterServerClasses before reading its stored form, so the
 * first window to open does the work.
 */
#include "server/ServerClasses.h"

#include "archive/ZipArch.h"
#include "controls/DirectoryEdit.h"
#include "controls/ExConst.h"
#include "controls/ExHook.h"
#include "controls/ExLabel.h"
#include "controls/ExSpeedButton.h"
#include "controls/ExSpinEdit.h"
#include "controls/ExSplitter.h"
#include "controls/ExTrayIcon.h"
#include "controls/FileUtil.h"
#include "controls/Placemnt.h"
#include "effects/EffectsClasses.h"
#include "engine/FtpSrv.h"
#include "engine/Wait.h"
#include "server/AdditionalDirsF.h"
#include "server/FTPServerMainF.h"
#include "server/FolderFormF.h"
#include "server/GroupsFormF.h"
#include "server/InstallFormF.h"
#include "server/LogsFormF.h"
#include "server/ServerAboutF.h"
#include "server/SetupFormF.h"
#include "server/SplashFormF.h"
#include "server/UsersFormF.h"
#include "toolbars/DockBars.h"
#include "toolbars/PageControlX.h"
#include "toolbars/TRECode.h"
#include "toolbars/frstatus.h"
#include "ui/TypInfo.h"

namespace {

void RegisterFtpServer() {
    // Creatable lets a stored form create the component by name. Each property pairs a getter with
    // a setter, so stored values go through the setter, and each Event names the member that a
    // handler from the stored form is bound to.
    TClassRegistrar<TFtpServer>("TFtpServer", "TComponent")
        .Creatable()
        .String("Banner", &TFtpServer::Banner, &TFtpServer::SetBanner)
        .Integer("MaxClients", &TFtpServer::MaxClients, &TFtpServer::SetMaxClients)
        .String("Port", &TFtpServer::Port, &TFtpServer::SetPort)
        .Integer("UserData", &TFtpServer::UserData, &TFtpServer::SetUserData)
        .Event("OnAcceptError", &TFtpServer::OnAcceptError)
        .Event("OnAlterDirectory", &TFtpServer::OnAlterDirectory)
        .Event("OnAnswerToClient", &TFtpServer::OnAnswerToClient)
        .Event("OnAuthenticate", &TFtpServer::OnAuthenticate)
        .Event("OnBuildDirectory", &TFtpServer::OnBuildDirectory)
        .Event("OnChangeDirectory", &TFtpServer::OnChangeDirectory)
        .Event("OnClientCommand", &TFtpServer::OnClientCommand)
        .Event("OnClientConnect", &TFtpServer::OnClientConnect)
        .Event("OnClientDisconnect", &TFtpServer::OnClientDisconnect)
        .Event("OnMakeDirectory", &TFtpServer::OnMakeDirectory)
        .Event("OnRetrDataSent", &TFtpServer::OnRetrDataSent)
        .Event("OnRetrSessionClosed", &TFtpServer::OnRetrSessionClosed)
        .Event("OnRetrSessionConnected", &TFtpServer::OnRetrSessionConnected)
        .Event("OnStart", &TFtpServer::OnStart)
        .Event("OnStop", &TFtpServer::OnStop)
        .Event("OnStorDataAvailable", &TFtpServer::OnStorDataAvailable)
        .Event("OnStorSessionClosed", &TFtpServer::OnStorSessionClosed)
        .Event("OnStorSessionConnected", &TFtpServer::OnStorSessionConnected)
        .Event("OnValidateGet", &TFtpServer::OnValidateGet)
        .Event("OnValidatePut", &TFtpServer::OnValidatePut);
}

void RegisterZipArchiver() {
    // Only these three archiver properties can be set by name from a stored form.
    TClassRegistrar<TZipArchiver>("TZipArchiver", "TComponent")
        .Creatable()
        .Integer("AddCompLevel", &TZipArchiver::AddCompLevel, &TZipArchiver::SetAddCompLevel)
        .Bool("Trace", &TZipArchiver::Trace, &TZipArchiver::SetTrace)
        .Bool("Verbose", &TZipArchiver::Verbose, &TZipArchiver::SetVerbose);
}

}  // namespace

// Runs after the class library's own registration (every form's constructor makes the
// application first), so the parents named here are known.
void RegisterServerClasses() {
    // A function-local flag makes every later call return at once, so each form constructor can
    // call this without registering any class twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterFtpServer();
    RegisterZipArchiver();
    RegisterWaitClasses();
    RegisterExSpinEditClasses();
    RegisterExHookClasses();
    RegisterExSplitterClasses();
    RegisterExSpeedButtonClasses();
    RegisterExLabelClasses();
    RegisterExTrayIconClasses();
    RegisterDirectoryEditClasses();
    RegisterFileUtilClasses();
    RegisterPlacementClasses();
    RegisterExCursors();
    RegisterTRECodeClasses();
    RegisterFrStatusClasses();
    RegisterDockBarsClasses();
    RegisterPageControlXClasses();
    RegisterEffectsClasses();
    // The windows, so that they carry their class names (the single-instance check
    // looks for the main window's).
    TClassRegistrar<TFtpServerForm>("TFtpServerForm", "TForm");
    TClassRegistrar<TSetupForm>("TSetupForm", "TForm");
    TClassRegistrar<TUsersForm>("TUsersForm", "TForm");
    TClassRegistrar<TGroupsForm>("TGroupsForm", "TForm");
    TClassRegistrar<TFoldersForm>("TFoldersForm", "TForm");
    TClassRegistrar<TAdditionalDirs>("TAdditionalDirs", "TForm");
    TClassRegistrar<TInstallForm>("TInstallForm", "TForm");
    TClassRegistrar<TLogsForm>("TLogsForm", "TForm");
    TClassRegistrar<TSplashForm>("TSplashForm", "TForm");
    TClassRegistrar<TServerAbout>("TServerAbout", "TForm");
}
