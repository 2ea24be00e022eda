// Gallery pages of the server's dialogs, each over a small sample program folder:
//   setup-users.png, setup-directories.png, setup-groups.png, setup-options.png,
//   setup-logs.png    the settings dialog on each page (the Directories page's tab is
//                     hidden, the page is shown all the same);
//   user.png, group.png, folder.png
//                     the property dialogs filled from sample records;
//   additional-dirs.png
//                     a user's virtual folders with the edit panel open;
//   install-root.png, install-anonymous.png
//                     the first-run wizard's two pages;
//   logs-counts.png, logs-detailed.png
//                     the log viewer's two pages;
//   splash.png        the splash window, its animation on its first frame.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "server/AdditionalDirsF.h"
#include "server/FileCountLog.h"
#include "server/FolderFormF.h"
#include "server/GroupsFormF.h"
#include "server/InstallFormF.h"
#include "server/LogsFormF.h"
#include "server/SetupFormF.h"
#include "server/SplashFormF.h"
#include "server/UsersFormF.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/GalleryPages.h"
#include "toolbars/PageControlX.h"
#include "ui/Classes.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"

namespace {

// The separator written between the fields of each sample record; Line puts it only between
// fields, not after the last one.
const std::string kSep = "\xB7";

// Joins the fields into one record ending in CR LF. For example, Line({"Staff", "", "0"}) gives
// "Staff", kSep, kSep, "0", "\r\n": once line holds "Staff" it is non-empty, so the empty second
// field still gets its separator, and three fields make two separators.
std::string Line(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : kSep) + field;
    return line + "\r\n";
}

// The sample program folder, made once and kept for the program's run.
const testing_support::TempFolder& SampleFolder() {
    // Function-local statics keep the folder, and the files written into it, alive until the
    // program ends, so every page renders over the same data.
    static testing_support::TempFolder folder;
    static bool made = false;
    if (made) return folder;
    // Set before the files are written, so any later call returns the finished folder at once
    // without writing the files again.
    made = true;
    folder.WriteFile("Users.dat",
                     Line({"ann", "", "Staff", "Ann Smith", "555-0100", "First\xFB\xFCline", "C:\\ftp\\ann",
                           "rwx---rw--", "11000000000", "True"}) +
                         Line({"bob", "", "Guests", "Bob Jones", "", "", "C:\\ftp\\bob", "r-----r---",
                               "00000000000", "False"}));
    folder.WriteFile("Groups.dat", Line({"Staff", "", "0"}) + Line({"Guests", "", "1"}));
    folder.WriteFile("Folders.dat", Line({"Shared", "[FTP ROOT] C:\\FTProot", "C:\\srv\\shared", "rwxrwxr--"}));
    // The per-user file below goes into a Users subfolder, so that subfolder is made first.
    std::filesystem::create_directories(folder.Posix("Users"));
    folder.WriteFile("Users/ann.dir", Line({"C:\\srv\\shared", "rwxrw", "shared"}) +
                                          Line({"C:\\srv\\music", "r--r-", "music"}));
    folder.WriteFile("FileCount.log", "C:\\ftp\\ann\\a.txt|3|0\r\nC:\\ftp\\ann\\b.txt|0|1\r\n");
    folder.WriteFile("Complete.log", "2024-05-01 13:05:09: ann                  Sent     C:\\ftp\\ann\\a.txt\r\n"
                                     "2024-05-01 13:06:10: ann                  Received C:\\ftp\\ann\\b.txt\r\n");
    // Both variables are overwritten (the third argument is 1): VANTOR_HOME becomes the folder
    // itself and XDG_CONFIG_HOME its config subfolder. Forms must therefore be built only after
    // this call, which is why the render functions call SampleFolder or Setup first.
    setenv("VANTOR_HOME", folder.Posix().c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.Posix("config").c_str(), 1);
    return folder;
}

// The settings dialog of the sample folder, made once.
TSetupForm& Setup() {
    SampleFolder();
    // One settings dialog serves all five setup pages, and its user, group and folder lists feed
    // the property dialogs below. Building it after SampleFolder means it loads the sample
    // records.
    static std::unique_ptr<TSetupForm> form = std::make_unique<TSetupForm>(nullptr);
    return *form;
}

void RenderSetupPage(TTabSheetX* Page, const std::string& Path) {
    // The dialog is shared, so it stays on whichever page the last render chose; each render sets
    // its page again before saving.
    Setup().PageControlX1->SetActivePage(Page);
    SaveGalleryPicture(&Setup(), Path);
}

void RenderSetupUsers(const std::string& OutDir) { RenderSetupPage(Setup().TabSheetX1, OutDir + "/setup-users.png"); }
void RenderSetupDirectories(const std::string& OutDir) {
    RenderSetupPage(Setup().TabSheetX2, OutDir + "/setup-directories.png");
}
void RenderSetupGroups(const std::string& OutDir) { RenderSetupPage(Setup().TabSheetX3, OutDir + "/setup-groups.png"); }
void RenderSetupOptions(const std::string& OutDir) {
    RenderSetupPage(Setup().TabSheetX4, OutDir + "/setup-options.png");
}
void RenderSetupLogs(const std::string& OutDir) { RenderSetupPage(Setup().TabSheetX5, OutDir + "/setup-logs.png"); }

void RenderUser(const std::string& OutDir) {
    TUsersForm form(nullptr);
    // Group choices are set before the record is shown, so the record's group can be picked from
    // the sample groups.
    form.SetGroupChoices(*Setup().GroupList());
    // Record 0 of the user list the shared dialog loaded from Users.dat.
    form.ShowRecord(Setup().UserList()->Strings(0));
    SaveGalleryPicture(&form, OutDir + "/user.png");
}

void RenderGroup(const std::string& OutDir) {
    TGroupsForm form(nullptr);
    form.ShowRecord(Setup().GroupList()->Strings(0));
    SaveGalleryPicture(&form, OutDir + "/group.png");
}

void RenderFolder(const std::string& OutDir) {
    TFoldersForm form(nullptr);
    // The root passed here is the one named in the sample Folders.dat record.
    form.SetRootChoices("C:\\FTProot", *Setup().FolderList(), 0);
    form.ShowRecord(Setup().FolderList()->Strings(0));
    SaveGalleryPicture(&form, OutDir + "/folder.png");
}

// Execute with the dialog's loop answered at once, as it stands once it shows.
class TShownOnly : public TDialogService {
public:
    // Any modal show returns mrCancel at once, without running a loop, so Execute comes back with
    // the dialog filled and the test thread is never blocked.
    int ShowModalForm(TCustomForm&) override { return mrCancel; }
};

void RenderAdditionalDirs(const std::string& OutDir) {
    SampleFolder();
    // SetDialogService hands back the service it replaces; that service is put back right after
    // Execute, so later renders get the usual modal behaviour.
    std::unique_ptr<TDialogService> former = SetDialogService(std::make_unique<TShownOnly>());
    TAdditionalDirs form(nullptr);
    form.Execute("ann");
    SetDialogService(std::move(former));
    form.Show();
    // Selects the second row, then calls the edit button's handler directly so the edit panel
    // opens for that row.
    form.ListView1->SetSelected(form.ListView1->Items()->Item(1));
    form.EditBtnClick(nullptr);
    SaveGalleryPicture(&form, OutDir + "/additional-dirs.png");
}

void RenderInstallRoot(const std::string& OutDir) {
    SampleFolder();
    TInstallForm form(nullptr);
    SaveGalleryPicture(&form, OutDir + "/install-root.png");
}

void RenderInstallAnonymous(const std::string& OutDir) {
    SampleFolder();
    TInstallForm form(nullptr);
    form.Show();
    // The wizard opens on its first page; one Next moves it to the anonymous-account page.
    form.NextBtnClick(nullptr);
    SaveGalleryPicture(&form, OutDir + "/install-anonymous.png");
}

// Page is a pointer to member, so one function serves both tabs. The counts log is opened at the
// name FileCountLogFileName returns, after SampleFolder has set the environment. FormShow and
// PageControlX1Change are called directly, as showing the form and switching tabs would call them,
// so the chosen page is filled.
void RenderLogs(TTabSheetX* TLogsForm::*Page, const std::string& Path) {
    SampleFolder();
    TFileCountLog counts(FileCountLogFileName());
    TLogsForm form(nullptr, counts);
    form.FormShow(nullptr);
    form.PageControlX1->SetActivePage(form.*Page);
    form.PageControlX1Change(nullptr);
    SaveGalleryPicture(&form, Path);
}

void RenderLogsCounts(const std::string& OutDir) { RenderLogs(&TLogsForm::TabSheetX1, OutDir + "/logs-counts.png"); }
void RenderLogsDetailed(const std::string& OutDir) {
    RenderLogs(&TLogsForm::TabSheetX2, OutDir + "/logs-detailed.png");
}

// The animation is found beside the gallery program, whatever the program folder.
void RenderSplash(const std::string& OutDir) {
    // This is the only render that builds its form without calling SampleFolder or Setup first.
    TSplashForm form(nullptr);
    SaveGalleryPicture(&form, OutDir + "/splash.png");
}

// The registrations run in order while statics are set up. Because && short-circuits, if one
// registration returns false, none of the pages after it are registered.
const bool kRegistered = RegisterGalleryPage("setup-users", &RenderSetupUsers) &&
                         RegisterGalleryPage("setup-directories", &RenderSetupDirectories) &&
                         RegisterGalleryPage("setup-groups", &RenderSetupGroups) &&
                         RegisterGalleryPage("setup-options", &RenderSetupOptions) &&
                         RegisterGalleryPage("setup-logs", &RenderSetupLogs) &&
                         RegisterGalleryPage("user", &RenderUser) && RegisterGalleryPage("group", &RenderGroup) &&
                         RegisterGalleryPage("folder", &RenderFolder) &&
                         RegisterGalleryPage("additional-dirs", &RenderAdditionalDirs) &&
                         RegisterGalleryPage("install-root", &RenderInstallRoot) &&
                         RegisterGalleryPage("install-anonymous", &RenderInstallAnonymous) &&
                         RegisterGalleryPage("logs-counts", &RenderLogsCounts) &&
                         RegisterGalleryPage("logs-detailed", &RenderLogsDetailed) && RegisterGalleryPage("splash", &RenderSplash);

}  // namespace
