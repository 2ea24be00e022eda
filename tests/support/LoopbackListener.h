// Test support: a socket listening on an ephemeral loopback port that accepts one
// connection into `server`, and a loopback port free now, for settings to name.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/WSocket.h"
#include "tests/support/LoopPump.h"

namespace testing_support {

// A port that a test takes for a program it starts is marked, until the test process
// ends, by a file named after it in a folder that every test process shares (the
// end-to-end scripts too), so that no other test takes it before the program listens on
// it. A mark older than any test runs was left by a process that was killed.
constexpr std::time_t kPortMarkAgeSeconds = 3600;

inline bool MarkLoopbackPort(int port) {
    static const std::string folder = [] {
        const std::string made = std::filesystem::temp_directory_path().string() + "/vantor-test-ports";
        if (::mkdir(made.c_str(), 01777) == 0) ::chmod(made.c_str(), 01777);
        return made;
    }();
    // The marks this process made go with it.
    static struct Marks {
        std::vector<std::string> paths;
        ~Marks() {
            for (const std::string& path : paths) ::unlink(path.c_str());
        }
    } marks;
    const std::string path = folder + "/" + std::to_string(port);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            marks.paths.push_back(path);
            return true;
        }
        struct stat mark;
        const bool stale = errno == EEXIST && ::stat(path.c_str(), &mark) == 0 &&
                           std::time(nullptr) - mark.st_mtime >= kPortMarkAgeSeconds;
        if (!stale) break;
        ::unlink(path.c_str());
    }
    return false;
}

// A loopback port free now, below the range the system hands out to connecting sockets:
// a port it gave out and took back could go to any of the many connections that other
// tests open before the program under test listens on it. Picked at random among those
// that no other test has marked.
inline std::string FreeLoopbackPort() {
    int ephemeralLow = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
    const int low = 16384, high = std::max(ephemeralLow, low + 1024);
    std::mt19937 pick(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        if (attempt == 1000) throw std::runtime_error("no free loopback port");
        const int number = std::uniform_int_distribution<int>(low, high - 1)(pick);
        if (!MarkLoopbackPort(number)) continue;
        const std::string port = std::to_string(number);
        TWSocket probe(nullptr);
        probe.SetAddr("127.0.0.1");
        probe.SetPort(port);
        try {
            probe.Listen();
        } catch (const ESocketException&) {
            continue;
        }
        probe.Close();
        return port;
    }
}

class LoopbackListener {
public:
    LoopbackListener() {
        listener.SetAddr("127.0.0.1");
        listener.SetPort("0");
        listener.OnSessionAvailable = [this](TObject*, win::WORD) {
            server = std::make_unique<TWSocket>(nullptr);
            server->SetHSocket(listener.Accept());
        };
        listener.Listen();
    }

    // Connects client here and serves the loop until both ends are up; false on time-out.
    bool Connect(TWSocket& client) {
        client.SetAddr("127.0.0.1");
        client.SetPort(listener.LocalPortText());
        client.Connect();
        return PumpUntil([&] { return server && client.State() == wsConnected; });
    }

    TWSocket listener{nullptr};
    std::unique_ptr<TWSocket> server;
};

}  // namespace testing_support
