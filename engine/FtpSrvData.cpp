// The server's data connections: PORT and PASV, the STOR and RETR commands, and the
// data-socket routines that start, move the bytes of and end the client's transfer
// (TFtpTransfer); the listings' own part is in FtpSrvList.cpp.
#include <memory>
#include <random>

#include "engine/ClientPaths.h"
#include "engine/FtpLimits.h"
#include "engine/FtpSrv.h"
#include "platform/FileSystem.h"
#include "platform/Messages.h"
#include "platform/PathRules.h"
#include "ui/FileUtils.h"
#include "ui/Streams.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The next comma-separated number of a PORT argument. A PORT has six numbers, each
// followed by a comma but the last, after which only blanks may come: a field without
// digits, a missing number (five of them would make a port of the fifth alone) and a
// seventh are as malformed as a stray letter.
int ReadPortField(const std::string& text, std::size_t& pos, bool last) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const std::size_t digits = pos;
    long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        if (value > 255) throw Exception("number out of range");
        ++pos;
    }
    if (pos == digits) throw Exception("number expected");
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (last) {
        if (pos < text.size()) throw Exception("unexpected char");
    } else {
        if (pos >= text.size() || text[pos] != ',') throw Exception("comma expected");
        ++pos;
    }
    return static_cast<int>(value);
}

// Leaves the data socket with no transfer's handlers: nothing fires for a connection
// that no transfer command has taken.
void ClearTransferHandlers(TWSocket* data) {
    data->OnSessionConnected = nullptr;
    data->OnSessionClosed = nullptr;
    data->OnDataAvailable = nullptr;
    data->OnDataSent = nullptr;
}

// The file the engine opened itself for the download, sent by the kernel straight from
// the file; null for a listing or a stream the host supplied.
THandleStream* EngineFile(const TFtpTransfer& Transfer) {
    return Transfer.OwnsStream() ? dynamic_cast<THandleStream*>(Transfer.Stream()) : nullptr;
}

// The file of a transfer, opened beneath its account folder (never by its path text), closed
// with the stream. A download shares its file with readers and writers, an upload with
// nobody: another writer's bytes would interleave with its own, and a download under way
// would carry them. Raises as TFileStream does, naming the transfer's path.
class TOpenedFile : public THandleStream {
public:
    TOpenedFile(const TFtpTransfer& Transfer, win::DWORD Access, win::DWORD Disposition)
        : THandleStream(win::INVALID_HANDLE_VALUE) {
        const bool reading = Access == win::GENERIC_READ;
        if (Transfer.Folder)
            m_handle = win::CreateFileBeneath(*Transfer.Folder, Transfer.Relative, Access,
                                              reading ? win::FILE_SHARE_READ | win::FILE_SHARE_WRITE : 0, Disposition);
        if (m_handle != win::INVALID_HANDLE_VALUE) return;
        if (Disposition == win::CREATE_ALWAYS) throw EFCreateError(Format("Cannot create file %s", Transfer.Path.c_str()));
        throw EFOpenError(Format("Cannot open file %s", Transfer.Path.c_str()));
    }
    ~TOpenedFile() override { win::CloseHandle(m_handle); }
    TOpenedFile(const TOpenedFile&) = delete;
    TOpenedFile& operator=(const TOpenedFile&) = delete;
};

}  // namespace

// --- PORT and PASV ----------------------------------------------------------------------

// A new data connection chosen while one carries a transfer would close it, and the cut
// transfer would end as if complete. A client may have connected to the passive port of a
// waiting start before the server took the connection: that transfer is under way too.
bool TFtpServer::CheckNoDataSession(TFtpCtrlSocket* Client, std::string& Answer) {
    const bool connectionWaiting =
        Client->PassiveStartPending() && win::ConnectionWaiting(Client->DataSocket()->HSocket());
    if (!Client->DataSessionActive() && !connectionWaiting) return true;
    Answer = "425 Transfer already in progress.";
    return false;
}

void TFtpServer::CmdPORT(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcPORT) || !CheckNoDataSession(Client, Answer)) return;
    try {
        std::size_t pos = 0;
        constexpr int kFieldCount = 6;
        int fields[kFieldCount];
        for (int i = 0; i < kFieldCount; ++i) fields[i] = ReadPortField(Params, pos, i == kFieldCount - 1);
        const std::string address =
            Format("%d.%d.%d.%d", fields[0], fields[1], fields[2], fields[3]);
        const int port = fields[4] * 256 + fields[5];
        // Keeps the server from being used to connect anywhere else than back to the
        // client itself, and never to a privileged port.
        if (port < 1024 || address != Client->PeerAddrText()) throw Exception("refused target");
        Client->SetDataAddress(address, std::to_string(port));
        Client->SetPassiveAccepted(false);
        // The client now waits for the server to connect: a passive connection offered
        // before and not taken by a transfer yet would have the next one wait for ever.
        if (Client->PassiveModeOn() && !Client->PassiveStartPending()) {
            TWSocket* data = Client->DataSocket();
            ClearTransferHandlers(data);
            data->OnSessionAvailable = nullptr;
            data->Close();
            Client->SetPassiveModeOn(false);
        }
        Answer = "200 Port command successful.";
    } catch (const std::exception&) {
        Answer = "501 Invalid PORT command.";
    }
}

void TFtpServer::CmdPASV(TFtpCtrlSocket* Client, std::string&, std::string&, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer) || !CheckNoDataSession(Client, Answer)) return;
    TWSocket* data = Client->DataSocket();
    try {
        win::sockaddr_in local{};
        int length = sizeof local;
        if (Client->LocalAddress(reinterpret_cast<win::sockaddr*>(&local), &length) != 0)
            throw Exception("Cannot read the local address");
        data->Close();
        // Where the client reached the server, and nowhere else: a server that serves
        // loopback only keeps its passive ports off the other interfaces too.
        data->SetAddr(win::inet_ntoa(local.sin_addr));
        data->SetProto("tcp");
        data->OnSessionAvailable = [this](TObject* sender, win::WORD error) { DataSessionAvailable(sender, error); };
        ClearTransferHandlers(data);
        ListenOnPassivePort(data);
        const int port = std::stoi(data->LocalPortText());
        const win::u_long address = win::ntohl(local.sin_addr.s_addr);
        Answer = Format("227 Entering Passive Mode (%d,%d,%d,%d,%d,%d).", (address >> 24) & 255,
                        (address >> 16) & 255, (address >> 8) & 255, address & 255, (port >> 8) & 255,
                        port & 255);
        Client->SetPassiveModeOn(true);
        Client->SetPassiveAccepted(false);
    } catch (const std::exception& error) {
        Answer = Format("500 PASV exception: '%s'.", error.what());
        try {
            data->Close();
        } catch (...) {
        }
    }
}

void TFtpServer::ListenOnPassivePort(TWSocket* Data) {
    win::u_short low = 0, high = 0;
    win::EphemeralPortRange(low, high);
    const unsigned ports = static_cast<unsigned>(high - low) + 1;
    const unsigned start = std::uniform_int_distribution<unsigned>(0, ports - 1)(m_passivePortPick);
    Data->SetReuseAddr(true);
    for (int i = 0; i < kPassivePortTries; ++i) {
        Data->SetPort(std::to_string(low + (start + static_cast<unsigned>(i)) % ports));
        try {
            if (Data->Listen() == 0) return;
        } catch (const ESocketException&) {
            // A port with a listener or a live connection of its own: the next one.
            if (win::WSAGetLastError() != win::WSAEADDRINUSE) throw;
        }
    }
    // All taken: the system may know one.
    Data->SetPort("0");
    if (Data->Listen() != 0) throw Exception("Listen failed");
}

void TFtpServer::DataSessionAvailable(TObject* Sender, win::WORD) {
    TFtpCtrlSocket* client = ClientOfData(Sender);
    if (!client) return;
    TWSocket* data = client->DataSocket();
    win::SOCKET handle = win::INVALID_SOCKET;
    try {
        handle = data->Accept();
    } catch (const std::exception&) {
        // A connection gone before it was taken is nobody's: the listener waits on. Any
        // other failure (no descriptor left) would be announced again at once, for ever:
        // the offer ends, and a transfer that waits for it fails.
        if (!IsConnectionGone(win::WSAGetLastError())) data->Close();
        return;
    }
    if (handle == win::INVALID_SOCKET) return;
    // Only the client itself may take its passive connection: anyone else who finds
    // the port is turned away, and the listener goes on waiting.
    win::sockaddr_in peer{};
    int length = sizeof peer;
    if (win::getpeername(handle, reinterpret_cast<win::sockaddr*>(&peer), &length) != 0 ||
        win::inet_ntoa(peer.sin_addr) != client->PeerAddrText()) {
        win::closesocket(handle);
        return;
    }
    const bool pending = client->PassiveStartPending();
    data->OnSessionClosed = nullptr;
    data->Close();
    // The transfer command that waits for the connection has it, whatever commands came
    // since; until one waits, the connection gets no handlers: the command puts its own,
    // and nothing fires for a session not yet started.
    if (pending)
        SetTransferHandlers(client);
    else
        ClearTransferHandlers(data);
    data->SetLingerOnOff(wsLingerOff);
    data->SetLingerTimeout(0);
    data->SetHSocket(handle);
    client->SetPassiveAccepted(true);
    if (pending) TransferSessionConnected(client, 0, TConnectedIn::Loop);
}

// --- Starting and ending a data session ---------------------------------------------------

TFtpCtrlSocket* TFtpServer::TransferClient(TObject* Sender, unsigned Transfer) const {
    TFtpCtrlSocket* client = ClientOfData(Sender);
    return client && client->Transfer() && client->Transfer()->Serial == Transfer ? client : nullptr;
}

void TFtpServer::SetTransferHandlers(TFtpCtrlSocket* Client) {
    TWSocket* data = Client->DataSocket();
    const unsigned transfer = Client->Transfer()->Serial;
    const bool store = Client->Transfer()->Kind == TTransferKind::Store;
    data->OnSessionConnected = [this, transfer](TObject* sender, win::WORD error) {
        if (TFtpCtrlSocket* client = TransferClient(sender, transfer))
            TransferSessionConnected(client, error, TConnectedIn::Loop);
    };
    data->OnSessionClosed = [this, transfer, store](TObject* sender, win::WORD error) {
        TFtpCtrlSocket* client = TransferClient(sender, transfer);
        if (client && store) StorSessionClosed(client, error);
        if (client && !store) RetrSessionClosed(client, error);
    };
    data->OnDataAvailable = nullptr;
    data->OnDataSent = nullptr;
    if (store) {
        data->OnDataAvailable = [this, transfer](TObject* sender, win::WORD error) {
            if (TFtpCtrlSocket* client = TransferClient(sender, transfer)) StorDataAvailable(client, error);
        };
    } else {
        data->OnDataSent = [this, transfer](TObject* sender, win::WORD error) {
            if (TFtpCtrlSocket* client = TransferClient(sender, transfer)) RetrDataSent(client, error);
        };
    }
}

bool TFtpServer::CheckNoTransfer(TFtpCtrlSocket* Client, std::string& Answer) {
    if (!Client->Transfer()) return true;
    Answer = "425 Transfer already in progress.";
    return false;
}

void TFtpServer::StartDataSession(TFtpCtrlSocket* Client) {
    TWSocket* data = Client->DataSocket();
    // A download's active connection is made anew; an upload's data socket is used as it
    // stands, and one still open fails the start.
    if (!Client->PassiveModeOn() && Client->Transfer()->Kind != TTransferKind::Store) data->Close();
    try {
        SetTransferHandlers(Client);
        if (Client->PassiveModeOn()) {
            // The connection PASV offered: taken by the client, still awaited (the accept
            // starts the transfer), or gone (closed by the client or by ABOR before a
            // transfer took it), when nothing would ever start this transfer.
            const TSocketState state = data->State();
            if (state != wsConnected && state != wsListening) throw Exception("Data connection closed");
            if (state == wsConnected)
                TransferSessionConnected(Client, 0, TConnectedIn::Command);
            else
                WatchDataConnection(Client);
            return;
        }
        data->SetProto("tcp");
        data->SetAddr(Client->DataAddrText());
        data->SetPort(Client->DataPortText());
        data->SetLingerOnOff(wsLingerOff);
        data->SetLingerTimeout(0);
        data->Connect();
        WatchDataConnection(Client);
    } catch (...) {
        // Without a PORT, after a refused one, or on a data socket still open, nothing is
        // under way: the start is undone whole (the data socket closed without running
        // this transfer's end), so the next transfer command starts afresh.
        ClearTransferHandlers(data);
        Client->SetPassiveModeOn(false);
        try {
            data->Close();
        } catch (...) {
        }
        CloseSession(Client);
        // A host whose session-connected event raised inside the command heard of the
        // connection: it hears of its end too (whatever it kept for the transfer goes).
        if (Client->Transfer()->Connected) ReportSessionClosed(Client, 0);
        EndDataSession(Client);
        throw;
    }
}

void TFtpServer::TransferSessionConnected(TFtpCtrlSocket* Client, win::WORD Error, TConnectedIn In) {
    TFtpTransfer& transfer = *Client->Transfer();
    transfer.Connected = true;
    Client->SetPassiveModeOn(false);
    UnwatchDataConnection(Client);
    StartStallClock(Client);
    if (transfer.Kind == TTransferKind::Store)
        StorSessionConnected(Client, Error, In);
    else
        RetrSessionConnected(Client, Error, In);
}

bool TFtpServer::ReportSessionConnected(TFtpCtrlSocket* Client, win::WORD Error, TConnectedIn In) {
    try {
        if (Client->Transfer()->Kind == TTransferKind::Store)
            TriggerStorSessionConnected(Client, Client->DataSocket(), Error);
        else
            TriggerRetrSessionConnected(Client, Client->DataSocket(), Error);
        return true;
    } catch (const std::exception& error) {
        if (In == TConnectedIn::Command) throw;
        AbortTransfer(Client, error.what());
        return false;
    }
}

void TFtpServer::ReportSessionClosed(TFtpCtrlSocket* Client, win::WORD Error) {
    // The transfer is over whatever the host makes of its end: nothing the host raises
    // here reaches the loop (where a desktop would show it in a box).
    try {
        if (Client->Transfer()->Kind == TTransferKind::Store)
            TriggerStorSessionClosed(Client, Client->DataSocket(), Error);
        else
            TriggerRetrSessionClosed(Client, Client->DataSocket(), Error);
    } catch (...) {
    }
}

void TFtpServer::AbortTransfer(TFtpCtrlSocket* Client, const std::string& ErrorText) {
    TFtpTransfer& transfer = *Client->Transfer();
    // A failure to open or write the file names it: as the client sees it.
    transfer.ErrorText = ShownPathIn(Client, ErrorText, transfer.Path);
    transfer.Aborted = true;
    PostTransferMessage(WM_FTPSRV_ABORT_TRANSFER, Client);
}

void TFtpServer::CloseSession(TFtpCtrlSocket* Client) {
    Client->CloseDataSession();
    Client->Transfer()->FreeStream();
}

void TFtpServer::FailUnopenedSession(TFtpCtrlSocket* Client) {
    TFtpTransfer& transfer = *Client->Transfer();
    if (transfer.Connected || transfer.Aborted) return;
    transfer.Aborted = true;
    transfer.ErrorText = "Data connection never opened";
}

void TFtpServer::EndDataSession(TFtpCtrlSocket* Client) {
    UnwatchDataConnection(Client);
    m_deadlines.Clear(Client->Serial(), TFtpDeadline::Stall);
    const bool heldMemory = Client->Transfer()->HeldMemory();
    Client->EndTransfer();
    if (heldMemory && !m_memoryReleaseDue) {
        m_memoryReleaseDue = true;
        win::SetTimer(m_window, kMemoryReleaseTimer, kMemoryReleaseDelay, nullptr);
    }
}

void TFtpServer::WatchDataConnection(TFtpCtrlSocket* Client) {
    if (m_dataConnectTimeout > 0) win::SetTimer(m_window, TransferKey(Client), m_dataConnectTimeout, nullptr);
}

void TFtpServer::UnwatchDataConnection(TFtpCtrlSocket* Client) {
    if (m_dataConnectTimeout > 0) win::KillTimer(m_window, TransferKey(Client));
}

void TFtpServer::DataConnectTimer(win::UINT_PTR Key) {
    win::KillTimer(m_window, Key);
    TFtpCtrlSocket* client = TransferClient(Key);
    if (!client || client->DataSessionActive()) return;
    // The close runs the transfer's end, as a connection that never opened.
    client->DataSocket()->Close();
}

// --- STOR -------------------------------------------------------------------------------

void TFtpServer::CmdSTOR(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcSTOR) || !CheckNoTransfer(Client, Answer)) return;
    TFtpTransfer& transfer = Client->BeginTransfer(TTransferKind::Store);
    try {
        transfer.FileName = BuildFilePath(Client, Params);
        std::string filePath = ConfineToHome(Client, BuildFullPath(Client->CurrentFolder(), transfer.FileName));
        bool allowed = true;
        TriggerValidatePut(Client, filePath, allowed);
        if (!allowed) {
            Client->EndTransfer();
            Answer = "500 Cannot STOR.";
            return;
        }
        Client->SetTransferPath(filePath);
        // Nothing is made before the data connection comes, but a path that a link leads
        // out of its account folder is refused now, as a path out of it is.
        if (LeadsOut(LocateClientPath(Client, filePath)))
            throw Exception(Format("Cannot create file %s", ShownPath(Client, filePath).c_str()));
        StartDataSession(Client);
        Answer = Format("150 Opening data connection for %s.", Params.c_str());
    } catch (const std::exception& error) {
        // A start that failed has ended the transfer itself.
        Client->EndTransfer();
        Answer = Format("501 Cannot STOR. %s", error.what());
    }
}

void TFtpServer::StorSessionConnected(TFtpCtrlSocket* Client, win::WORD Error, TConnectedIn In) {
    TFtpTransfer& transfer = *Client->Transfer();
    // A data connection that could not be made is a failed upload, not an empty one.
    if (Error != 0) {
        transfer.Aborted = true;
        transfer.ErrorText = Format("transfer aborted. Error #%d", Error);
    }
    ReportSessionConnected(Client, Error, In);
}

void TFtpServer::StorDataAvailable(TFtpCtrlSocket* Client, win::WORD Error) {
    TFtpTransfer& transfer = *Client->Transfer();
    TWSocket* data = Client->DataSocket();
    char* buffer = transfer.StepBuffer();
    int count = data->Receive(buffer, kTransferBufferSize);
    // What comes after an abort is read and dropped until the connection closes, so
    // the read loop neither spins on it nor stalls.
    if (count <= 0 || transfer.Aborted) return;
    try {
        TriggerStorDataAvailable(Client, data, buffer, count, Error);
        OpenStorFile(Client);
        if (TStream* stream = transfer.Stream()) stream->WriteBuffer(buffer, static_cast<std::size_t>(count));
    } catch (const std::exception& error) {
        AbortTransfer(Client, error.what());
    }
}

void TFtpServer::OpenStorFile(TFtpCtrlSocket* Client) {
    TFtpTransfer& transfer = *Client->Transfer();
    if (transfer.OwnsStream() || transfer.Path.empty() || transfer.Stream()) return;
    std::unique_ptr<TStream> stream;
    // A resumed upload shares its file with nobody, as a new one does: another writer's
    // bytes would interleave with its own, and a download under way would carry them.
    // A new upload empties an existing file at once: cut at its end instead, a crash
    // half way would leave a file of the old size, new bytes before old ones, that a
    // client comparing sizes takes for complete.
    if (transfer.RestartOffset > 0)
        stream = std::make_unique<TOpenedFile>(transfer, win::GENERIC_WRITE, win::OPEN_ALWAYS);
    else
        stream = std::make_unique<TOpenedFile>(transfer, win::GENERIC_READ | win::GENERIC_WRITE, win::CREATE_ALWAYS);
    if (transfer.RestartOffset > 0) stream->Seek(transfer.RestartOffset, soBeginning);
    transfer.SetOwnedStream(std::move(stream));
}

void TFtpServer::StorSessionClosed(TFtpCtrlSocket* Client, win::WORD Error) {
    TFtpTransfer& transfer = *Client->Transfer();
    // A passive listener closed before the client came (a new PASV, ABOR, the time-out)
    // carried no upload: its file is neither created nor emptied.
    FailUnopenedSession(Client);
    // An upload of no bytes still leaves its (empty) file, as any other upload does.
    if (!transfer.Aborted && Error == 0 && !transfer.OwnsStream()) {
        try {
            OpenStorFile(Client);
        } catch (const std::exception& error) {
            transfer.Aborted = true;
            transfer.ErrorText = ShownPathIn(Client, error.what(), transfer.Path);
        }
    }
    CloseSession(Client);
    ReportSessionClosed(Client, Error);
    if (transfer.Aborted)
        SendAnswer(Client, Format("426 Connection closed; %s.", transfer.ErrorText.c_str()));
    else if (Error != 0)
        SendAnswer(Client, Format("426 Connection closed; transfer aborted. Error #%d", Error));
    else
        SendAnswer(Client, "226 File received ok");
    EndDataSession(Client);
}

// --- RETR -------------------------------------------------------------------------------

void TFtpServer::CmdRETR(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcRETR) || !CheckNoTransfer(Client, Answer)) return;
    TFtpTransfer& transfer = Client->BeginTransfer(TTransferKind::Retrieve);
    try {
        transfer.FileName = BuildFilePath(Client, Params);
        std::string filePath = ConfineToHome(Client, BuildFullPath(Client->CurrentFolder(), transfer.FileName));
        bool allowed = true;
        TriggerValidateGet(Client, filePath, allowed);
        if (!allowed) {
            Client->EndTransfer();
            Answer = "500 RETR: Permission denied.";
            return;
        }
        Client->SetTransferPath(ClientShortcutTarget(Client, filePath));
        StartDataSession(Client);
        Answer = Format("150 Opening data connection for %s.", Params.c_str());
    } catch (const std::exception& error) {
        Client->EndTransfer();
        Answer = Format("501 Cannot RETR. %s", error.what());
    }
}

void TFtpServer::RetrSessionConnected(TFtpCtrlSocket* Client, win::WORD Error, TConnectedIn In) {
    TFtpTransfer& transfer = *Client->Transfer();
    if (!ReportSessionConnected(Client, Error, In)) return;
    // A connection that could not be made closes at once; its close tells the failure.
    if (Error != 0) {
        transfer.Aborted = true;
        transfer.ErrorText = Format("Error #%d", Error);
        return;
    }
    try {
        if (!transfer.Listing && !transfer.OwnsStream() && !transfer.Path.empty() && !transfer.Stream()) {
            auto stream = std::make_unique<TOpenedFile>(transfer, win::GENERIC_READ, win::OPEN_EXISTING);
            // A restart past the end is the client's mistake, told as such: the seek would
            // fail with a text about the file's beginning, or send nothing and succeed.
            if (transfer.RestartOffset > stream->Size())
                throw Exception(Format("Restart at byte %lld lies past the end of the file (%lld bytes)",
                                       static_cast<long long>(transfer.RestartOffset),
                                       static_cast<long long>(stream->Size())));
            stream->Seek(transfer.RestartOffset, soBeginning);
            transfer.SetOwnedStream(std::move(stream));
        }
    } catch (const std::exception& error) {
        AbortTransfer(Client, error.what());
        return;
    }
    SendNextDataChunk(Client, Client->DataSocket());
}

void TFtpServer::SendNextDataChunk(TFtpCtrlSocket* Client, TWSocket* Data) {
    TFtpTransfer& transfer = *Client->Transfer();
    // A send that finds the connection reset closes it at once, and the close ends the
    // transfer: after such a send nothing of the transfer is left to touch.
    const std::uint64_t key = TransferKey(Client);
    const auto ended = [Client, key] { return TransferKey(Client) != key; };
    try {
        std::int64_t count = -1;
        bool fileEnded = false;
        if (transfer.Listing && !transfer.Listing->Ended) {
            // A listing's blocks come first, then the host's additions as its stream.
            count = SendListingBlock(Client, Data);
            if (count < 0 || ended()) return;
        }
        if (count <= 0) {
            char* buffer = nullptr;
            count = 0;
            if (THandleStream* file = EngineFile(transfer)) {
                count = Data->SendFile(file->Handle(), kFileSendStep);
                // Nothing fitted now, or the connection failed: OnDataSent or the close
                // comes next.
                if (count < 0) return;
                // The step took the file's last byte: the download is whole now, even if
                // the client, having it all, hangs up before another step would find the end.
                // The size is asked of the file itself (one call, where the stream's Size
                // seeks three times); should that fail, the next step finds the end.
                std::int64_t size = 0;
                fileEnded = count > 0 && win::GetFileSizeEx(file->Handle(), &size) && file->Position() >= size;
            } else if (TStream* stream = transfer.Stream()) {
                buffer = transfer.StepBuffer();
                count = static_cast<std::int64_t>(stream->Read(buffer, kTransferBufferSize));
            }
            if (buffer && count > 0) {
                Data->Send(buffer, static_cast<int>(count));
                if (ended()) return;
            }
        }
        if (count > 0) {
            Client->CountBytesSent(count);
            transfer.UnreportedBytes += count;
        }
        if ((count == 0 || fileEnded) && !transfer.EndPosted) {
            // The last step is told of now: the close may come before the network's
            // notice of room would have.
            ReportDataSent(Client, Data, 0);
            // Closed from the loop, once what is queued has gone to the network.
            transfer.EndPosted = true;
            PostTransferMessage(WM_FTPSRV_CLOSE_DATA, Client);
        }
    } catch (const std::exception& error) {
        AbortTransfer(Client, error.what());
    }
}

// Each step that went out is told of once, with BytesSent grown by its bytes; a notice of
// room with nothing sent since tells of none.
void TFtpServer::ReportDataSent(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error) {
    TFtpTransfer& transfer = *Client->Transfer();
    if (transfer.UnreportedBytes == 0 && Error == 0) return;
    transfer.UnreportedBytes = 0;
    TriggerRetrDataSent(Client, Data, Error);
}

void TFtpServer::RetrDataSent(TFtpCtrlSocket* Client, win::WORD Error) {
    if (Client->Transfer()->Aborted) return;
    TWSocket* data = Client->DataSocket();
    try {
        ReportDataSent(Client, data, Error);
        if (Error != 0) throw Exception("Send: error #" + std::to_string(Error));
        SendNextDataChunk(Client, data);
    } catch (const std::exception& error) {
        // Told at once; the close that follows tells the transfer's end.
        AbortTransfer(Client, error.what());
        SendAnswer(Client, Format("426 Connection closed; %s.", Client->TransferErrorText().c_str()));
    }
}

void TFtpServer::RetrSessionClosed(TFtpCtrlSocket* Client, win::WORD Error) {
    TFtpTransfer& transfer = *Client->Transfer();
    FailUnopenedSession(Client);
    // The client hung up (or reset, which may have cost it bytes still under way) before
    // the download was whole: cut short by the client, as clients that read one range of
    // a file on each of several connections do on purpose.
    const bool cutShort = !transfer.Aborted && (!transfer.EndPosted || Error != 0);
    if (cutShort) {
        transfer.Aborted = true;
        transfer.ErrorText = "transfer aborted";
    }
    CloseSession(Client);
    // An end the client asked for, by ABOR or by closing, is no failure to read a file:
    // clients take 426 there (and refuse anything else as the reply to their abort). A
    // listing that failed in itself (its reading, the host's additions) answers as a
    // listing does.
    if (transfer.AbortRequested || cutShort)
        SendAnswer(Client, Format("426 Connection closed; %s.", transfer.ErrorText.c_str()));
    else if (transfer.Aborted && transfer.Listing && transfer.Listing->Failed)
        SendAnswer(Client, Format("451 Failed: %s.", transfer.ErrorText.c_str()));
    else if (transfer.Aborted)
        SendAnswer(Client, Format("501 Cannot RETR. %s", transfer.ErrorText.c_str()));
    else
        SendAnswer(Client, "226 File sent ok");
    ReportSessionClosed(Client, Error);
    EndDataSession(Client);
}
