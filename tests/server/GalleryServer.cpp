// Gallery page "main-window": the program's main window serving on a port the system
// picks, rendered on each of its pages (OUTDIR/main-activity.png, main-current.png,
// main-statistics.png), and the about box (OUTDIR/about.png). The window runs on a
// temporary program, configuration and runtime folder, so nothing of the user's is read
// or written.
#include <string>

#include "effects/PlotGraph.h"
#include "engine/WSocket.h"
#include "server/FTPServerMainF.h"
#include "server/ServerAboutF.h"
#include "server/SetupFormF.h"
#include "tests/support/ScratchFolders.h"
#include "tests/ui/GalleryPages.h"
#include "toolbars/PageControlX.h"
#include "ui/StdCtrls.h"

namespace {

void Render(const std::string& OutDir) {
    testing_support::ScratchFolders scratch;
    // A port the system picks.
    scratch.Folder.WriteFile("vantor.ini", "[Setup]\r\nInstalled=1\r\n[StartUp]\r\niPort=0\r\n");
    scratch.Folder.WriteFile("Users.dat", "demo\xB7x\xB7users\xB7" "Demo user\xB7\xB7\xB7" "C:\\srv\\demo\xB7"
                                          "rwx---rw--\xB7" "11111111110\xB7" "False\r\n");
    auto* form = new TFtpServerForm(nullptr);
    SetupForm = new TSetupForm(nullptr);
    form->Show();
    for (int i = 0; i < 200 && !form->FtpServer1->IsListening(); ++i) Application->ProcessMessages();

    // A short session of two clients, as the log and the lists show it.
    form->AddLogLine("127.0.0.1 connected", kLogGreen);
    form->AddLogLine("127.0.0.1 USER demo", kLogBlue);
    form->AddLogLine("127.0.0.1 331 Password required for demo.", kLogRed);
    form->AddLogLine("127.0.0.1 PASS ********", kLogBlue);
    form->AddLogLine("127.0.0.1 User 'demo' authenticated", kLogGreen);
    form->AddLogLine("127.0.0.1 230 User demo logged in.", kLogRed);
    form->AddLogLine("127.0.0.1 RETR report.pdf", kLogBlue);
    form->AddLogLine("127.0.0.1 226 File sent ok", kLogRed);
    form->FlushActivityLog();
    // As a login fills its slot: the account's line, its login and the time.
    Sessions[0].UserIndex = 0;
    Sessions[0].Login = "demo";
    Sessions[0].LoginTime = Now();
    Sessions[1].UserIndex = 1;
    Sessions[1].Login = "anonymous";
    Sessions[1].LoginTime = Now();
    // The toolbar's count, as the two logins would have set it.
    form->ClientCountLabel->SetCaption("2 users");
    TServerStatistics& stats = form->Statistics();
    const int clients[kConnectionSamples] = {0, 0, 1, 1, 2, 2, 2, 3, 1, 1, 0, 0, 1, 2, 4,
                                             5, 5, 4, 3, 3, 2, 2, 2, 1, 1, 2, 3, 2, 2, 2};
    for (int i = 0; i < kConnectionSamples; ++i) stats.ConnectionSamples[static_cast<std::size_t>(i)] = clients[i];

    struct TPage {
        TTabSheetX* Sheet;
        const char* File;
    };
    for (const TPage& page : {TPage{form->TabSheetX1, "main-activity"}, TPage{form->TabSheetX2, "main-current"},
                              TPage{form->TabSheetX3, "main-statistics"}}) {
        form->PageControlX1->SetActivePage(page.Sheet);
        form->PageControlX1Change(form->PageControlX1);
        Application->ProcessMessages();
        SaveGalleryPicture(form, OutDir + "/" + page.File + ".png");
    }
    form->Close();
    delete form;
    delete SetupForm;
    SetupForm = nullptr;
    for (auto& session : Sessions) session.UserIndex = kFreeSession;

    TServerAbout about(nullptr);
    about.Show();
    SaveGalleryPicture(&about, OutDir + "/about.png");
}

const bool kRegistered = RegisterGalleryPage("main-window", &Render);

}  // namespace
