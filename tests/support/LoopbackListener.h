// Test support: a socket listening on an ephemeral loopback port that accepts one
// connection into `server`, and a loopback port free now, for a dialog to name.
#pragma once

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "engine/WSocket.h"
#include "tests/support/LoopPump.h"

namespace testing_support {

// A loopback port free now, for a test that must name one to a dialog that takes no 0
// (the first-run wizard, the settings dialog); programs that tests start listen on a
// port the system picks instead. Below the range the system hands out (to connecting
// sockets and to listeners that ask it for a port), so that nothing else takes it before
// the program listens on it; picked at random, so that two such tests at once are
// unlikely to take the same one.
inline std::string FreeLoopbackPort() {
    int ephemeralLow = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow;
    const int low = 16384, high = std::max(ephemeralLow, low + 1024);
    std::mt19937 pick(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        if (attempt == 1000) throw std::runtime_error("no free loopback port");
        const std::string port = std::to_string(std::uniform_int_distribution<int>(low, high - 1)(pick));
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
