// Gallery page "main-window": the program's main window serving on a free loopback
// port, rendered on each of its pages (OUTDIR/main-activity.png, main-current.png,
// main-statistics.png), and the about box (OUTDIR/about.png). The window runs on a
// temporary program, configuration and runtime folder, so nothing of the user's is read
// or written.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/PlotGraph.h"
#include "engine/WSocket.h"
#include "server/FTPServerMainF.h"
#include "server/ServerAboutF.h"
#include "server/SetupFormF.h"
#include "tests/support/LoopbackListener.h"
#include "tests/ui/GalleryPages.h"
#include "toolbars/PageControlX.h"
#include "ui/StdCtrls.h"

namespace {

// The environment of one render, put back afterwards.
class TScratchEnvironment {
public:
    TScratchEnvironment() {
        std::string pattern = "/tmp/vantor-gallery-XXXXXX";
        if (::mkdtemp(pattern.data())) m_folder = pattern;
        ::mkdir((m_folder + "/runtime").c_str(), 0700);
        Set("VANTOR_HOME", m_folder);
        Set("XDG_CONFIG_HOME", m_folder + "/config");
        Set("XDG_RUNTIME_DIR", m_folder + "/runtime");
    }
    ~TScratchEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value.first) setenv(name.c_str(), value.second.c_str(), 1);
            else unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    const std::string& Folder() const { return m_folder; }

private:
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        m_saved.push_back({name, {old != nullptr, old ? old : ""}});
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::string m_folder;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

void Render(const std::string& OutDir) {
    TScratchEnvironment scratch;
    std::ofstream(scratch.Folder() + "/vantor.ini", std::ios::binary)
        << "[Setup]\r\nInstalled=1\r\n[StartUp]\r\niPort=" << testing_support::FreeLoopbackPort() << "\r\n";
    std::ofstream(scratch.Folder() + "/Users.dat", std::ios::binary)
        << "demo\xB7x\xB7users\xB7" "Demo user\xB7\xB7\xB7" "C:\\srv\\demo\xB7rwx---rw--\xB7" "11111111110\xB7" "False\r\n";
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
    Sessions[0].UserIndex = 0;
    Sessions[0].LoginTime = Now();
    Sessions[1].UserIndex = kNoAccountLine;
    Sessions[1].LoginTime = Now();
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
        SaveControlToPng(form, OutDir + "/" + page.File + ".png");
    }
    form->Close();
    delete form;
    delete SetupForm;
    SetupForm = nullptr;
    for (auto& session : Sessions) session.UserIndex = kFreeSession;

    TServerAbout about(nullptr);
    about.Show();
    SaveControlToPng(&about, OutDir + "/about.png");
}

const bool kRegistered = RegisterGalleryPage("main-window", &Render);

}  // namespace
