// Test support for the server component's tests: a raw control connection read as reply
// lines, and a passive data connection that collects what it receives, or sends.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "engine/FtpSrv.h"
#include "tests/support/LoopPump.h"

namespace engine_testing {

using testing_support::PumpUntil;

// A connection to Port on 127.0.0.1 from the loopback address Local (127.x.y.z), made
// without the loop: when this returns the server has not taken it yet.
inline win::SOCKET ConnectWithoutLoop(const std::string& Port, const char* Local = "127.0.0.1") {
    const win::SOCKET handle = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    win::sockaddr_in address{};
    address.sin_family = win::AF_INET;
    address.sin_addr.s_addr = win::inet_addr(Local);
    win::bind(handle, reinterpret_cast<win::sockaddr*>(&address), sizeof address);
    address.sin_addr.s_addr = win::inet_addr("127.0.0.1");
    address.sin_port = win::htons(static_cast<win::u_short>(std::stoi(Port)));
    win::connect(handle, reinterpret_cast<win::sockaddr*>(&address), sizeof address);
    return handle;
}

// Ends a connection with a reset, as a port scanner does.
inline void ResetConnection(win::SOCKET handle) {
    win::linger abort{1, 0};
    win::setsockopt(handle, win::SOL_SOCKET, win::SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    win::closesocket(handle);
}

class TestClient {
public:
    // Local: the loopback address the client connects from (the server tells clients
    // apart by it).
    explicit TestClient(TFtpServer& server, const char* Local = nullptr) {
        m_socket.OnDataAvailable = [this](TObject*, win::WORD) {
            char buffer[4096];
            int got = m_socket.Receive(buffer, sizeof buffer);
            if (got > 0) m_received.append(buffer, static_cast<std::size_t>(got));
        };
        m_socket.OnSessionClosed = [this](TObject*, win::WORD) { m_closed = true; };
        if (Local) {
            m_socket.SetHSocket(ConnectWithoutLoop(server.ServSocket()->LocalPortText(), Local));
            return;
        }
        m_socket.SetAddr("127.0.0.1");
        m_socket.SetPort(server.ServSocket()->LocalPortText());
        m_socket.Connect();
    }

    // The next reply line, or "<none>" when none came in time.
    std::string Line() {
        if (!PumpUntil([this] { return m_received.find("\r\n") != std::string::npos; })) return "<none>";
        std::size_t end = m_received.find("\r\n");
        std::string line = m_received.substr(0, end);
        m_received.erase(0, end + 2);
        return line;
    }

    void Send(const std::string& command) { m_socket.SendText(command + "\r\n"); }

    std::string Ask(const std::string& command) {
        Send(command);
        return Line();
    }

    // The banner, USER and PASS.
    void LogIn() {
        Line();
        Ask("USER u");
        Ask("PASS p");
    }

    bool WaitClosed() {
        return PumpUntil([this] { return m_closed; });
    }
    bool Closed() const { return m_closed; }
    const std::string& Pending() const { return m_received; }
    // Ends the sending half of the connection, as a client may after its last command;
    // the replies are still read.
    void EndSending() { m_socket.Shutdown(win::SD_SEND); }

private:
    TWSocket m_socket{nullptr};
    std::string m_received;
    bool m_closed = false;
};

// The client's end of a passive data connection. It reads what comes unless paused;
// a paused connection leaves the data to fill the network until Resume.
class DataClient {
public:
    // Sends PASV; Connect() then connects to the port offered.
    explicit DataClient(TestClient& control) {
        const std::string pasv = control.Ask("PASV");
        unsigned f[6] = {};
        if (std::sscanf(pasv.c_str(), "227 Entering Passive Mode (%u,%u,%u,%u,%u,%u)", &f[0], &f[1], &f[2], &f[3],
                        &f[4], &f[5]) == 6)
            m_port = std::to_string(f[4] * 256 + f[5]);
    }

    // False when PASV offered no port or the connection was not made in time.
    bool Connect() {
        if (m_port.empty()) return false;
        m_socket.SetAddr("127.0.0.1");
        m_socket.SetPort(m_port);
        m_socket.OnDataAvailable = [this](TObject*, win::WORD) {
            if (!m_paused) Read();
        };
        m_socket.OnSessionClosed = [this](TObject*, win::WORD) { m_closed = true; };
        // Closed as FTP clients close an upload: gracefully, after what was sent.
        m_socket.SetLingerOnOff(wsLingerOff);
        m_socket.Connect();
        return PumpUntil([this] { return m_socket.State() == wsConnected; });
    }

    TWSocket& Socket() { return m_socket; }
    const std::string& Received() const { return m_received; }
    // The count received, for downloads too large to keep (Keep(false)).
    long long ReceivedCount() const { return m_count; }
    void Keep(bool keep) { m_keep = keep; }
    // Reads at most this many bytes for each notice (a slow reader).
    void ReadAtMost(int bytes) { m_readSize = bytes; }
    // Hangs up as soon as this many bytes have come, as a client that knows the size may.
    void CloseAfter(long long bytes) { m_closeAfter = bytes; }
    bool Closed() const { return m_closed; }
    bool WaitClosed() {
        return PumpUntil([this] { return m_closed; }, 60000);
    }

    void Pause() { m_paused = true; }
    void Resume() {
        m_paused = false;
        Read();  // the notice was taken while paused; a receive asks for the next one
    }

private:
    void Read() {
        static char buffer[1 << 20];
        const int got = m_socket.Receive(buffer, std::min<int>(m_readSize, sizeof buffer));
        if (got <= 0) return;
        m_count += got;
        if (m_keep) m_received.append(buffer, static_cast<std::size_t>(got));
        if (m_count == m_closeAfter) {
            m_socket.Close();
            m_closed = true;
        }
    }

    TWSocket m_socket{nullptr};
    std::string m_port;
    bool m_paused = false;
    bool m_closed = false;
    bool m_keep = true;
    int m_readSize = 1 << 20;
    long long m_count = 0;
    long long m_closeAfter = -1;
    std::string m_received;
};

}  // namespace engine_testing
