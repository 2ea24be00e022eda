// The server's data connections: PORT and PASV, the STOR, RETR, LIST and NLST
// commands, the data-socket routines that move the bytes, and the listing lines.
#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

#include "engine/FtpLimits.h"
#include "engine/FtpSrv.h"
#include "platform/Messages.h"
#include "ui/FileUtils.h"
#include "ui/Streams.h"

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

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

// The file the engine opened itself for the client's download, sent by the kernel
// straight from the file; null for a listing or a stream the host supplied.
THandleStream* EngineFile(TFtpCtrlSocket* Client) {
    return Client->OwnsTransferStream() ? dynamic_cast<THandleStream*>(Client->TransferStream()) : nullptr;
}

// Where a listed shortcut leads, or "" when it cannot be followed (a damaged shortcut,
// a loop or an over-long chain, a target out of the client's reach or none on the
// disks). Such a shortcut is listed as the plain file it is: its failure must not deny
// the whole folder's listing, and the line tells nothing of where it would lead.
std::string ListedShortcutTarget(TFtpCtrlSocket* Client, const std::string& Path) {
    try {
        const std::string target = ClientShortcutTarget(Client, Path);
        bool allowed = true;
        if (Client && Client->OnReachShortcutTarget && !target.empty())
            Client->OnReachShortcutTarget(Client, target, allowed);
        return allowed ? target : std::string();
    } catch (const std::exception&) {
        return std::string();
    }
}

}  // namespace

// --- PORT and PASV ----------------------------------------------------------------------

// A new data connection chosen while one carries a transfer would close it, and the cut
// transfer would end as if complete. A client may have connected to the passive port of a
// waiting start before the server took the connection: that transfer is under way too.
bool TFtpServer::CheckNoDataSession(TFtpCtrlSocket* Client, std::string& Answer) {
    const bool connectionWaiting =
        Client->PassiveStartPending() && win::ConnectionWaiting(Client->DataSocket()->HSocket());
    if (!Client->m_dataSessionActive && !connectionWaiting) return true;
    Answer = "425 Transfer already in progress.";
    return false;
}

void TFtpServer::CmdPORT(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer) || !CheckNoDataSession(Client, Answer)) return;
    Client->m_lastCommandCode = 0;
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
        Client->m_dataAddrText = address;
        Client->m_dataPortText = std::to_string(port);
        // The client now waits for the server to connect: a passive connection offered
        // before and not taken by a transfer yet would have the next one wait for ever.
        if (Client->m_passiveModeOn && !Client->PassiveStartPending()) {
            TWSocket* data = Client->DataSocket();
            ClearTransferHandlers(data);
            data->OnSessionAvailable = nullptr;
            data->Close();
            Client->m_passiveModeOn = false;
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
        data->SetAddr("0.0.0.0");
        data->SetPort("0");
        data->SetProto("tcp");
        data->OnSessionAvailable = [this](TObject* sender, win::WORD error) { DataSessionAvailable(sender, error); };
        ClearTransferHandlers(data);
        if (data->Listen() != 0) throw Exception("Listen failed");
        const int port = std::stoi(data->LocalPortText());
        const win::u_long address = win::ntohl(local.sin_addr.s_addr);
        Answer = Format("227 Entering Passive Mode (%d,%d,%d,%d,%d,%d).", (address >> 24) & 255,
                        (address >> 16) & 255, (address >> 8) & 255, address & 255, (port >> 8) & 255,
                        port & 255);
        Client->m_passiveModeOn = true;
    } catch (const std::exception& error) {
        Answer = Format("500 PASV exception: '%s'.", error.what());
        try {
            data->Close();
        } catch (...) {
        }
    }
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
    // Until a transfer command is waiting for it the connection gets no handlers: the
    // command puts its own, and nothing fires for a session not yet started.
    const int code = pending ? client->m_lastCommandCode : -1;
    if (code == 1) {
        SetStorHandlers(client);
    } else if (code == 2 || code == 8 || code == 18) {
        SetRetrHandlers(client);
    } else {
        ClearTransferHandlers(data);
    }
    data->SetLingerOnOff(wsLingerOff);
    data->SetLingerTimeout(0);
    data->SetHSocket(handle);
    if (pending && data->OnSessionConnected) data->OnSessionConnected(data, 0);
}

// --- Starting a data session ------------------------------------------------------------

TFtpCtrlSocket* TFtpServer::TransferClient(TObject* Sender, unsigned Transfer) const {
    TFtpCtrlSocket* client = ClientOfData(Sender);
    return client && Transfer != 0 && client->m_transferSerial == Transfer ? client : nullptr;
}

void TFtpServer::SetStorHandlers(TFtpCtrlSocket* Client) {
    TWSocket* data = Client->DataSocket();
    const unsigned transfer = Client->m_transferSerial;
    data->OnSessionConnected = [this, transfer](TObject* sender, win::WORD error) {
        if (TFtpCtrlSocket* client = TransferClient(sender, transfer)) StorSessionConnected(client, error);
    };
    data->OnSessionClosed = [this, transfer](TObject* sender, win::WORD error) {
        if (TFtpCtrlSocket* client = TransferClient(sender, transfer)) StorSessionClosed(client, error);
    };
    data->OnDataAvailable = [this, transfer](TObject* sender, win::WORD error) {
        if (TFtpCtrlSocket* client = TransferClient(sender, transfer)) StorDataAvailable(client, error);
    };
    data->OnDataSent = nullptr;
}

void TFtpServer::SetRetrHandlers(TFtpCtrlSocket* Client) {
    TWSocket* data = Client->DataSocket();
    const unsigned transfer = Client->m_transferSerial;
    data->OnSessionConnected = [this, transfer](TObject* sender, win::WORD error) {
        if (TFtpCtrlSocket* client = TransferClient(sender, transfer)) RetrSessionConnected(client, error);
    };
    data->OnSessionClosed = [this, transfer](TObject* sender, win::WORD error) {
        if (TFtpCtrlSocket* client = TransferClient(sender, transfer)) RetrSessionClosed(client, error);
    };
    data->OnDataAvailable = nullptr;
    data->OnDataSent = [this, transfer](TObject* sender, win::WORD error) {
        if (TFtpCtrlSocket* client = TransferClient(sender, transfer)) RetrDataSent(client, error);
    };
}

bool TFtpServer::CheckNoTransfer(TFtpCtrlSocket* Client, std::string& Answer) {
    if (Client->m_transferSerial == 0) return true;
    Answer = "425 Transfer already in progress.";
    return false;
}

void TFtpServer::StartDataSession(TFtpCtrlSocket* Client, bool forStor) {
    TWSocket* data = Client->DataSocket();
    if (!Client->m_passiveModeOn && !forStor) data->Close();
    Client->m_transferSerial = ++Client->m_transferCounter;
    try {
        if (forStor)
            SetStorHandlers(Client);
        else
            SetRetrHandlers(Client);
        if (Client->m_passiveModeOn) {
            // The connection PASV offered: taken by the client, still awaited (the accept
            // starts the transfer), or gone (closed by the client or by ABOR before a
            // transfer took it), when nothing would ever start this transfer.
            const TSocketState state = data->State();
            if (state != wsConnected && state != wsListening) throw Exception("Data connection closed");
            if (state == wsConnected) data->OnSessionConnected(data, 0);
            return;
        }
        data->SetProto("tcp");
        data->SetAddr(Client->m_dataAddrText);
        data->SetPort(Client->m_dataPortText);
        data->SetLingerOnOff(wsLingerOff);
        data->SetLingerTimeout(0);
        data->Connect();
    } catch (...) {
        // Without a PORT, after a refused one, or on a data socket still open, nothing is
        // under way: the start is undone whole (the data socket closed without running
        // this transfer's end), so the next transfer command starts afresh.
        ClearTransferHandlers(data);
        Client->m_passiveModeOn = false;
        EndDataSession(Client);
        try {
            data->Close();
        } catch (...) {
        }
        throw;
    }
}

void TFtpServer::PrepareRetrData(TFtpCtrlSocket* Client) {
    Client->m_transferAborted = false;
    Client->m_endOfDataPosted = false;
    Client->m_transferErrorText = "Transfer Ok";
    StartDataSession(Client, false);
}

void TFtpServer::AbortTransfer(TFtpCtrlSocket* Client, const std::string& ErrorText) {
    // A failure to open or write the file names it: as the client sees it.
    Client->m_transferErrorText = ShownPathIn(Client, ErrorText, Client->m_transferPath);
    Client->m_transferAborted = true;
    PostTransferMessage(WM_FTPSRV_ABORT_TRANSFER, Client);
}

void TFtpServer::FailUnopenedSession(TFtpCtrlSocket* Client) {
    if (Client->m_dataSessionActive || Client->m_transferAborted) return;
    Client->m_transferAborted = true;
    Client->m_transferErrorText = "Data connection never opened";
}

void TFtpServer::EndDataSession(TFtpCtrlSocket* Client) {
    Client->m_transferSerial = 0;
    Client->m_dataSessionActive = false;
    Client->m_restartOffset = 0;
    Client->m_dataPortText = "ftp-data";
    Client->EndTransfer();
}

// --- STOR -------------------------------------------------------------------------------

void TFtpServer::CmdSTOR(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer) || !CheckNoTransfer(Client, Answer)) return;
    Client->m_lastCommandCode = 1;
    try {
        Client->m_transferFileName = BuildFilePath(Client, Params);
        Client->FreeTransferStream();
        Client->m_transferAborted = false;
        Client->m_transferErrorText = "Transfer Ok";
        std::string filePath = ConfineToHome(Client, BuildFullPath(Client->CurrentFolder(), Client->m_transferFileName));
        bool allowed = true;
        TriggerValidatePut(Client, filePath, allowed);
        if (!allowed) {
            Answer = "500 Cannot STOR.";
            return;
        }
        Client->SetTransferPath(filePath);
        StartDataSession(Client, true);
        Answer = Format("150 Opening data connection for %s.", Params.c_str());
    } catch (const std::exception& error) {
        Answer = Format("501 Cannot STOR. %s", error.what());
    }
}

void TFtpServer::StorSessionConnected(TFtpCtrlSocket* client, win::WORD Error) {
    client->m_dataSessionActive = true;
    client->m_passiveModeOn = false;
    // A data connection that could not be made is a failed upload, not an empty one.
    if (Error != 0) {
        client->m_transferAborted = true;
        client->m_transferErrorText = Format("transfer aborted. Error #%d", Error);
    }
    TriggerStorSessionConnected(client, client->DataSocket(), Error);
}

void TFtpServer::StorDataAvailable(TFtpCtrlSocket* client, win::WORD Error) {
    TWSocket* data = client->DataSocket();
    char* buffer = client->TransferBuffer();
    int count = data->Receive(buffer, kTransferBufferSize);
    // What comes after an abort is read and dropped until the connection closes, so
    // the read loop neither spins on it nor stalls.
    if (count <= 0 || client->m_transferAborted) return;
    try {
        TriggerStorDataAvailable(client, data, buffer, count, Error);
        OpenStorFile(client);
        if (TStream* stream = client->TransferStream()) stream->WriteBuffer(buffer, static_cast<std::size_t>(count));
    } catch (const std::exception& error) {
        AbortTransfer(client, error.what());
    }
}

void TFtpServer::OpenStorFile(TFtpCtrlSocket* Client) {
    if (Client->OwnsTransferStream() || Client->m_transferPath.empty() || Client->TransferStream()) return;
    std::unique_ptr<TStream> stream;
    // A resumed upload lets readers in but no other writer: two of them to one name
    // would interleave their bytes, and both would be told they worked.
    if (Client->m_restartOffset > 0 && FileExists(Client->m_transferPath))
        stream = std::make_unique<TFileStream>(Client->m_transferPath, fmOpenWrite | fmShareDenyWrite,
                                               Client->m_transferRealPath);
    else
        stream = std::make_unique<TFileStream>(Client->m_transferPath, fmCreate, Client->m_transferRealPath);
    if (Client->m_restartOffset > 0) stream->Seek(Client->m_restartOffset, soBeginning);
    Client->SetOwnedTransferStream(std::move(stream));
}

void TFtpServer::StorSessionClosed(TFtpCtrlSocket* client, win::WORD Error) {
    // A passive listener closed before the client came (a new PASV, ABOR) carried no
    // upload: its file is neither created nor emptied.
    FailUnopenedSession(client);
    // An upload of no bytes still leaves its (empty) file, as any other upload does.
    if (!client->m_transferAborted && Error == 0 && !client->OwnsTransferStream()) {
        try {
            OpenStorFile(client);
        } catch (const std::exception& error) {
            client->m_transferAborted = true;
            client->m_transferErrorText = ShownPathIn(client, error.what(), client->m_transferPath);
        }
    }
    EndDataSession(client);
    TriggerStorSessionClosed(client, client->DataSocket(), Error);
    if (client->m_transferAborted)
        SendAnswer(client, Format("426 Connection closed; %s.", client->m_transferErrorText.c_str()));
    else if (Error != 0)
        SendAnswer(client, Format("426 Connection closed; transfer aborted. Error #%d", Error));
    else
        SendAnswer(client, "226 File received ok");
}

// --- RETR -------------------------------------------------------------------------------

void TFtpServer::CmdRETR(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer) || !CheckNoTransfer(Client, Answer)) return;
    Client->m_lastCommandCode = 2;
    try {
        Client->FreeTransferStream();
        Client->m_transferFileName = BuildFilePath(Client, Params);
        std::string filePath = ConfineToHome(Client, BuildFullPath(Client->CurrentFolder(), Client->m_transferFileName));
        bool allowed = true;
        TriggerValidateGet(Client, filePath, allowed);
        if (!allowed) {
            Answer = "500 RETR: Permission denied.";
            return;
        }
        filePath = ClientShortcutTarget(Client, filePath);
        Client->SetTransferPath(filePath);
        Answer = Format("150 Opening data connection for %s.", Params.c_str());
        PrepareRetrData(Client);
    } catch (const std::exception& error) {
        Answer = Format("501 Cannot RETR. %s", error.what());
    }
}

void TFtpServer::RetrSessionConnected(TFtpCtrlSocket* client, win::WORD Error) {
    TWSocket* data = client->DataSocket();
    client->m_dataSessionActive = true;
    client->m_passiveModeOn = false;
    TriggerRetrSessionConnected(client, data, Error);
    // A connection that could not be made closes at once; its close tells the failure.
    if (Error != 0) {
        client->m_transferAborted = true;
        client->m_transferErrorText = Format("Error #%d", Error);
        return;
    }
    try {
        if (!client->OwnsTransferStream() && !client->m_transferPath.empty() && !client->TransferStream()) {
            auto stream = std::make_unique<TFileStream>(client->m_transferPath, fmOpenRead | fmShareDenyNone,
                                                        client->m_transferRealPath);
            stream->Seek(client->m_restartOffset, soBeginning);
            client->SetOwnedTransferStream(std::move(stream));
        }
    } catch (const std::exception& error) {
        AbortTransfer(client, error.what());
        return;
    }
    SendNextDataChunk(client, data);
}

void TFtpServer::SendNextDataChunk(TFtpCtrlSocket* Client, TWSocket* Data) {
    try {
        THandleStream* file = EngineFile(Client);
        char* buffer = nullptr;
        std::int64_t count = 0;
        bool fileEnded = false;
        if (file) {
            count = Data->SendFile(file->Handle(), kFileSendStep);
            // Nothing fitted now, or the connection failed: OnDataSent or the close
            // comes next.
            if (count < 0) return;
            // The step took the file's last byte: the download is whole now, even if the
            // client, having it all, hangs up before another step would find the end.
            fileEnded = count > 0 && file->Position() >= file->Size();
        } else if (TStream* stream = Client->TransferStream()) {
            buffer = Client->TransferBuffer();
            count = static_cast<std::int64_t>(stream->Read(buffer, kTransferBufferSize));
        }
        if (count > 0) {
            Client->m_bytesSent += count;
            Client->m_unreportedBytes += count;
            if (buffer) Data->Send(buffer, static_cast<int>(count));
        }
        if ((count == 0 || fileEnded) && !Client->m_endOfDataPosted) {
            // The last step is told of now: the close may come before the network's
            // notice of room would have.
            ReportDataSent(Client, Data, 0);
            // Closed from the loop, once what is queued has gone to the network.
            Client->m_endOfDataPosted = true;
            PostTransferMessage(WM_FTPSRV_CLOSE_DATA, Client, 0);
        }
    } catch (const std::exception& error) {
        AbortTransfer(Client, error.what());
    }
}

// Each step that went out is told of once, with BytesSent grown by its bytes; a notice of
// room with nothing sent since tells of none.
void TFtpServer::ReportDataSent(TFtpCtrlSocket* Client, TWSocket* Data, win::WORD Error) {
    if (Client->m_unreportedBytes == 0 && Error == 0) return;
    Client->m_unreportedBytes = 0;
    TriggerRetrDataSent(Client, Data, Error);
}

void TFtpServer::RetrDataSent(TFtpCtrlSocket* client, win::WORD Error) {
    if (client->m_transferAborted) return;
    TWSocket* data = client->DataSocket();
    try {
        ReportDataSent(client, data, Error);
        if (Error != 0) throw Exception("Send: error #" + std::to_string(Error));
        SendNextDataChunk(client, data);
    } catch (const std::exception& error) {
        // Told at once; the close that follows tells the transfer's end.
        AbortTransfer(client, error.what());
        SendAnswer(client, Format("426 Connection closed; %s.", client->m_transferErrorText.c_str()));
    }
}

void TFtpServer::RetrSessionClosed(TFtpCtrlSocket* client, win::WORD Error) {
    FailUnopenedSession(client);
    // The client hung up (or reset, which may have cost it bytes still under way) before
    // the download was whole: cut short by the client, as clients that read one range of
    // a file on each of several connections do on purpose.
    const bool cutShort = !client->m_transferAborted && (!client->m_endOfDataPosted || Error != 0);
    if (cutShort) {
        client->m_transferAborted = true;
        client->m_transferErrorText = "transfer aborted";
    }
    EndDataSession(client);
    // An end the client asked for, by ABOR or by closing, is no failure to read a file:
    // clients take 426 there (and refuse anything else as the reply to their abort).
    if (client->m_abortRequested || cutShort)
        SendAnswer(client, Format("426 Connection closed; %s.", client->m_transferErrorText.c_str()));
    else if (client->m_transferAborted)
        SendAnswer(client, Format("501 Cannot RETR. %s", client->m_transferErrorText.c_str()));
    else
        SendAnswer(client, "226 File sent ok");
    TriggerRetrSessionClosed(client, client->DataSocket(), Error);
}

// --- LIST and NLST ----------------------------------------------------------------------

void TFtpServer::CmdLIST(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer) || !CheckNoTransfer(Client, Answer)) return;
    Client->m_lastCommandCode = 8;
    DirectoryCommand(Client, Params, Answer, true);
}

void TFtpServer::CmdNLST(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer) || !CheckNoTransfer(Client, Answer)) return;
    Client->m_lastCommandCode = 18;
    DirectoryCommand(Client, Params, Answer, false);
}

void TFtpServer::DirectoryCommand(TFtpCtrlSocket* Client, std::string& Params, std::string& Answer, bool Detailed) {
    Client->FreeTransferStream();
    try {
        bool showHidden = false;
        Params = BuildFilePath(Client, WithoutListOptions(Params, showHidden));
        std::string directory = Params;
        TriggerBuildDirectory(Client, directory, Detailed);
        if (Client->TransferStream()) {
            Answer = StartDirListTransfer(Client);
            return;
        }
        Client->SetOwnedTransferStream(std::make_unique<TMemoryStream>());
        auto listing = std::make_shared<TDirListing>();
        listing->Directory = directory;
        listing->Pattern = DirListPattern(Client, directory);
        listing->Folder = ExtractFilePath(listing->Pattern);
        listing->Detailed = Detailed;
        listing->ShowHidden = showHidden;
        std::uint16_t year, month, day;
        DecodeDate(Now(), year, month, day);
        listing->Year = year;
        // A pattern without wildcards names one entry: a look at it is all the reading.
        const bool folder = listing->Pattern.find_first_of("*?") != std::string::npos;
        if (!folder || !ReadDirListOffLoop(Client, listing)) {
            listing->EntryFound = FindFirst(listing->Pattern, faAnyFile, listing->Entry) == 0;
            listing->Read = true;
            if (BuildDirListSlice(Client, *listing)) {
                FinishDirList(Client, *listing);
                Answer = StartDirListTransfer(Client);
                return;
            }
            WatchDirListings();
        }
        // The rest comes from the loop; the reply and the client's next commands wait.
        DeferAnswer(Client);
        m_dirListings[Client->m_serial] = listing;
    } catch (const std::exception& error) {
        Answer = Format("451 Failed: %s.", error.what());
    }
}

bool TFtpServer::ReadDirListOffLoop(TFtpCtrlSocket* Client, const std::shared_ptr<TDirListing>& Listing) {
    // Reading 300,000 names and putting them in order takes a good part of a second, which
    // nobody else should wait for. The thread keeps the listing for as long as it reads.
    try {
        std::thread([Listing, window = m_window, serial = static_cast<win::LPARAM>(Client->m_serial)] {
            Listing->EntryFound = FindFirst(Listing->Pattern, faAnyFile, Listing->Entry) == 0;
            Listing->Read = true;
            win::PostMessage(window, WM_FTPSRV_DIR_READ, 0, serial);
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool TFtpServer::BuildDirListSlice(TFtpCtrlSocket* Client, TDirListing& Listing) {
    TStream& stream = *Client->TransferStream();
    for (int cost = 0; Listing.EntryFound && cost < m_listingSliceCost;) {
        const TSearchRec& entry = Listing.Entry;
        // Both listings show the same entries, so that a client comparing them finds no
        // file in one that the other lacks.
        if (IsListedEntry(entry, Listing.ShowHidden)) {
            const std::string line = Listing.Detailed ? FormatDirEntry(entry, Listing.Folder, Listing.Year, Client)
                                                      : ListedName(entry.Name) + "\r\n";
            stream.WriteBuffer(line.data(), line.size());
        }
        const bool followed = Listing.Detailed && UpperCase(ExtractFileExt(entry.Name)) == ".LNK";
        cost += followed ? kListingShortcutCost : 1;
        Listing.EntryFound = FindNext(Listing.Entry) == 0;
    }
    return !Listing.EntryFound;
}

void TFtpServer::FinishDirList(TFtpCtrlSocket* Client, TDirListing& Listing) {
    FindClose(Listing.Entry);
    TStream& stream = *Client->TransferStream();
    if (stream.Size() == 0) {
        const std::string line = ShownPath(Client, Listing.Pattern) + " not found\r\n";
        stream.WriteBuffer(line.data(), line.size());
    }
    TriggerAlterDirectory(Client, Listing.Directory, Listing.Detailed);
    Client->TransferStream()->Seek(0, soBeginning);
}

std::string TFtpServer::StartDirListTransfer(TFtpCtrlSocket* Client) {
    Client->SetTransferPath(std::string());
    PrepareRetrData(Client);
    return "150 Opening data connection for directory list.";
}

bool TFtpServer::DirListTurn(TFtpCtrlSocket* Client) {
    const auto found = m_dirListings.find(Client->m_serial);
    if (found == m_dirListings.end()) return true;
    const std::shared_ptr<TDirListing> listing = found->second;
    if (!listing->Read) return false;
    std::string answer;
    // A client on its way out (its connection closed) gets nothing more.
    if (Client->State() == wsConnected) {
        try {
            if (!BuildDirListSlice(Client, *listing)) return false;
            FinishDirList(Client, *listing);
            answer = StartDirListTransfer(Client);
        } catch (const std::exception& error) {
            answer = Format("451 Failed: %s.", error.what());
        }
    }
    // Gone before the answer lets the client's next commands run: one may be a listing.
    m_dirListings.erase(Client->m_serial);
    if (!answer.empty()) SendDeferredAnswer(Client, answer);
    return true;
}

void TFtpServer::WatchDirListings() {
    win::SetTimer(m_window, kDirListTimer, kListingTurnDelay, nullptr);
}

void TFtpServer::DirListTimer() {
    win::KillTimer(m_window, kDirListTimer);
    std::vector<unsigned> serials;
    for (const auto& listing : m_dirListings) serials.push_back(listing.first);
    for (unsigned serial : serials) {
        if (TFtpCtrlSocket* client = LiveClient(serial))
            DirListTurn(client);
        else
            m_dirListings.erase(serial);
    }
    // Set once this turn is over, so that the next comes after a look at the sockets. A
    // listing whose folder is still being read sets it when its names have come.
    const bool waiting = std::any_of(m_dirListings.begin(), m_dirListings.end(),
                                     [](const auto& listing) { return listing.second->Read.load(); });
    if (waiting) WatchDirListings();
}

std::string WithoutListOptions(const std::string& Params, bool& ShowHidden) {
    ShowHidden = false;
    std::size_t pos = 0;
    for (;;) {
        while (pos < Params.size() && IsBlank(Params[pos])) ++pos;
        if (pos >= Params.size() || Params[pos] != '-') break;
        const std::size_t start = pos;
        while (pos < Params.size() && !IsBlank(Params[pos])) ++pos;
        if (Params.find('a', start) < pos) ShowHidden = true;
    }
    return Params.substr(pos);
}

std::string DirListPattern(TFtpCtrlSocket* Client, const std::string& Directory) {
    std::string pattern = Directory.empty()
                              ? Client->CurrentFolder() + "*.*"
                              : ConfineToHome(Client, BuildFullPath(Client->CurrentFolder(), Directory));
    // A folder named without its closing backslash is listed as with it: recursive
    // clients take a listing of the folder's own entry for its (missing) contents.
    if (!pattern.empty() && pattern.back() != '\\' && pattern.find_first_of("*?") == std::string::npos &&
        IsDirectoryPath(pattern))
        pattern += '\\';
    if (!pattern.empty() && pattern.back() == '\\') pattern += "*.*";
    return pattern;
}

bool IsListedEntry(const TSearchRec& Entry, bool ShowHidden) {
    if (Entry.Attr & faVolumeID) return false;
    return ShowHidden || !(Entry.Attr & faHidden);
}

std::string FormatDirEntry(const TSearchRec& Entry, const std::string& Directory, int CurrentYear,
                           TFtpCtrlSocket* Client) {
    std::string permissions = "-rw-rw-rw-";
    std::string name = Entry.Name;
    const std::string extension = UpperCase(ExtractFileExt(Entry.Name));
    const std::string target = extension == ".LNK" ? ListedShortcutTarget(Client, Directory + Entry.Name) : "";
    if (!target.empty()) {
        name += "->" + ShownPath(Client, target);
        if (IsDirectoryPath(target)) permissions[0] = 'd';
    } else if (Entry.Attr & faDirectory) {
        permissions[0] = 'd';
    }
    if (Entry.Attr & faReadOnly) permissions[2] = permissions[5] = permissions[8] = '-';
    if (extension == ".EXE" || extension == ".COM" || extension == ".BAT")
        permissions[3] = permissions[6] = permissions[9] = 'x';

    const unsigned date = (Entry.Time >> 16) & 0xFFFF;
    const unsigned time = Entry.Time & 0xFFFF;
    const unsigned entryDay = date & 31;
    const unsigned entryMonth = (date >> 5) & 15;
    const int entryYear = 1980 + static_cast<int>((date >> 9) & 127);
    // A month field out of 1-12 has no name: it is shown as such, never looked up.
    const char* monthName = entryMonth >= 1 && entryMonth <= 12 ? kMonthNames[entryMonth - 1] : "???";

    std::string line = permissions + "   1 ftp      ftp  " +
                       Format("%11lld ", static_cast<long long>(Entry.Size)) +
                       Format("%s %2.2u ", monthName, entryDay);
    if (entryYear == CurrentYear)
        line += Format("%2.2u:%2.2u ", (time >> 11) & 31, (time >> 5) & 63);
    else
        line += Format("%5d ", entryYear);
    return line + ListedName(name) + "\r\n";
}

std::string ListedName(const std::string& Name) {
    std::string name = Name;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = '?';
    return name;
}

bool IsDirectoryPath(const std::string& Path) {
    if (Path.size() == 3 && Path[1] == ':') return true;
    if (Path == "\\") return true;
    const int attributes = FileGetAttr(Path);
    return attributes != -1 && (attributes & faDirectory) != 0;
}
