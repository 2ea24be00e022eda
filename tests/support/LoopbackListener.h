// Test support: a socket listening on an ephemeral loopback port that accepts one
// connection into `server`, and a loopback port free now, for settings to name.
#pragma once

#include <memory>
#include <string>

#include "engine/WSocket.h"
#include "tests/support/LoopPump.h"

namespace testing_support {

// A port that the system gave out and took back at once: free unless another process
// takes it in the meantime.
inline std::string FreeLoopbackPort() {
    TWSocket probe(nullptr);
    probe.SetAddr("127.0.0.1");
    probe.SetPort("0");
    probe.Listen();
    const std::string port = probe.LocalPortText();
    probe.Close();
    return port;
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
