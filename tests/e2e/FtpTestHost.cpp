// A minimal host of the FTP server component, for running real clients against the
// engine: every login is accepted, every client's home is the folder given, and every
// decision event allows. Not a product feature; the tests start it on port 0 and read the port it took.
//
//   ftp-test-host --port N --home DIR [--home-as-root] [--gather-downloads N]
//
// With --gather-downloads, every file download stops after its first step until N file
// downloads run at once, and then they all go on: a client that fetches one file in
// segments has every segment under way before the first one can reach the next, however
// fast the machine (a test of such a client needs each segment to end early).
// Prints "listening on N" once it listens (N is the port taken when 0 was asked for)
// and serves until SIGTERM or SIGINT; then it frees the server and its clients and
// ends with 0, so that a sanitizer run sees every leak of the engine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/FtpSrv.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Signals.h"
#include "platform/SystemInfo.h"

namespace {

struct Options {
    std::string port = "0";
    std::string home;
    bool homeAsRoot = false;
    int gatherDownloads = 0;
};

// Holds the file downloads (after their first step) until enough of them run at once.
class DownloadGathering {
public:
    explicit DownloadGathering(int count) : m_count(count) {}

    void Bind(TFtpServer& server) {
        server.OnRetrSessionConnected = [this](TObject*, TFtpCtrlSocket* client, TWSocket* data, win::WORD) {
            // Listings come this way too, with no file.
            if (client->TransferPath().empty()) return;
            m_running.push_back(client);
            if (static_cast<int>(m_running.size()) < m_count) {
                m_held.push_back(client);
                data->SuspendEvents();
                return;
            }
            for (TFtpCtrlSocket* held : m_held) held->DataSocket()->ResumeEvents();
            m_held.clear();
        };
        server.OnRetrSessionClosed = [this](TObject*, TFtpCtrlSocket* client, TWSocket*, win::WORD) { Forget(client); };
        server.OnClientDisconnect = [this](TObject*, TFtpCtrlSocket* client, win::WORD) { Forget(client); };
    }

private:
    void Forget(TFtpCtrlSocket* client) {
        m_running.erase(std::remove(m_running.begin(), m_running.end(), client), m_running.end());
        m_held.erase(std::remove(m_held.begin(), m_held.end(), client), m_held.end());
    }

    int m_count;
    std::vector<TFtpCtrlSocket*> m_running;
    std::vector<TFtpCtrlSocket*> m_held;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
            options.port = argv[++i];
        else if (arg == "--home" && i + 1 < argc)
            options.home = argv[++i];
        else if (arg == "--home-as-root")
            options.homeAsRoot = true;
        else if (arg == "--gather-downloads" && i + 1 < argc)
            options.gatherDownloads = std::atoi(argv[++i]);
        else
            return false;
    }
    return !options.home.empty() && options.home[0] == '/';
}

void BindEvents(TFtpServer& server, const Options& options) {
    const std::string home = win::ToWindowsPath(options.home);
    server.OnAuthenticate = [home, options](TObject*, TFtpCtrlSocket* client, const std::string&,
                                            const std::string&, bool& authenticated) {
        authenticated = true;
        client->SetHomeFolder(home);
        client->SetHomeAsRoot(options.homeAsRoot);
    };
    server.OnChangeDirectory = [](TObject*, TFtpCtrlSocket*, const std::string&, bool& allowed) { allowed = true; };
    server.OnMakeDirectory = [](TObject*, TFtpCtrlSocket*, const std::string&, bool& allowed) { allowed = true; };
    server.OnValidatePut = [](TObject*, TFtpCtrlSocket*, std::string&, bool& allowed) { allowed = true; };
    server.OnValidateGet = [](TObject*, TFtpCtrlSocket*, std::string&, bool& allowed) { allowed = true; };
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: ftp-test-host --port N --home /DIR [--home-as-root] [--gather-downloads N]\n");
        return 2;
    }
    win::RaiseOpenFileLimit();
    TFtpServer server(nullptr);
    server.SetPort(options.port);
    BindEvents(server, options);
    DownloadGathering gathering(options.gatherDownloads);
    if (options.gatherDownloads > 1) gathering.Bind(server);
    try {
        server.StartListening();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot listen: %s\n", error.what());
        return 1;
    }
    std::printf("listening on %s\n", server.ServSocket()->LocalPortText().c_str());
    std::fflush(stdout);
    win::WatchTerminationSignals([] { win::PostQuitMessage(0); });

    win::MSG msg;
    while (win::GetMessage(&msg, 0, 0, 0)) {
        try {
            win::DispatchMessage(&msg);
        } catch (const std::exception& error) {
            // What a host would show in a message box; the server goes on.
            std::fprintf(stderr, "error: %s\n", error.what());
        }
    }
    return 0;
}
