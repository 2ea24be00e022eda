// The server's listings: LIST and NLST, the folder read a block at a time on the work
// pool as the data connection takes the blocks (TDirListing), and the listing lines.
#include <memory>

#include "engine/ClientPaths.h"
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

bool IsShortcutName(const std::string& Name) {
    return UpperCase(ExtractFileExt(Name)) == ".LNK";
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

// --- The listing and its reader -----------------------------------------------------------

TDirListing::TDirListing(std::string Directory, std::string Pattern, win::FolderRef Beneath,
                         std::string RelativePattern, win::FolderRef Listed, bool Detailed, bool ShowHidden, int Year)
    : Directory(std::move(Directory)), Pattern(std::move(Pattern)), Folder(ExtractFilePath(this->Pattern)),
      Beneath(std::move(Beneath)), RelativePattern(std::move(RelativePattern)), Listed(std::move(Listed)),
      Detailed(Detailed),
      ShowHidden(ShowHidden), Year(Year), Reader(std::make_shared<TReader>(*this)) {}

TDirListing::~TDirListing() {
    if (Reading) win::WorkPool::Instance().Cancel(Reading);
}

TDirListing::TReader::TReader(const TDirListing& Listing)
    : m_beneath(Listing.Beneath), m_relativePattern(Listing.RelativePattern), m_listedFolder(Listing.Listed),
      m_folder(Listing.Folder), m_detailed(Listing.Detailed),
      m_showHidden(Listing.ShowHidden), m_year(Listing.Year) {}

void TDirListing::TReader::ReadBlock(const win::WorkPool::StopToken& Stop) {
    auto block = std::make_unique<TBlock>();
    // A line more than the block's size fits without the text growing again.
    block->Text.reserve(kListingBlockSize + 1024);
    if (!m_started) {
        m_started = true;
        // A folder missing at the command finds nothing, as a search of it would.
        m_found = m_listedFolder &&
                  FindFirstBeneath(*m_beneath, m_relativePattern, faAnyFile, m_entry, m_listedFolder.get()) == 0;
    }
    int shortcuts = 0;
    while (m_found && block->Text.size() < kListingBlockSize && shortcuts < kListingBlockShortcuts &&
           !Stop.Requested()) {
        // A list of names shows every entry; the detailed one hides the hidden ones
        // unless asked (LIST -a).
        if (IsListedEntry(m_entry, m_showHidden || !m_detailed)) {
            m_listed = true;
            if (!m_detailed) {
                block->Text += ListedName(m_entry.Name);
                block->Text += "\r\n";
            } else if (IsShortcutName(m_entry.Name)) {
                block->Shortcuts.emplace_back(block->Text.size(), m_entry);
                ++shortcuts;
            } else {
                block->Text += FormatDirEntry(m_entry, m_folder, m_year);
            }
        }
        m_found = FindNext(m_entry) == 0;
    }
    if (!m_found) FindClose(m_entry);
    block->Last = !m_found;
    block->Listed = m_listed;
    m_block = std::move(block);
}

// --- LIST and NLST ----------------------------------------------------------------------

void TFtpServer::CmdLIST(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcLIST) || !CheckNoTransfer(Client, Answer)) return;
    DirectoryCommand(Client, Params, Answer, true);
}

void TFtpServer::CmdNLST(TFtpCtrlSocket* Client, std::string&, std::string& Params, std::string& Answer) {
    if (!CheckLoggedIn(Client, Answer, fcNLST) || !CheckNoTransfer(Client, Answer)) return;
    DirectoryCommand(Client, Params, Answer, false);
}

void TFtpServer::DirectoryCommand(TFtpCtrlSocket* Client, std::string& Params, std::string& Answer, bool Detailed) {
    TFtpTransfer& transfer = Client->BeginTransfer(TTransferKind::List);
    try {
        bool showHidden = false;
        Params = BuildFilePath(Client, WithoutListOptions(Params, showHidden));
        std::string directory = Params;
        TriggerBuildDirectory(Client, directory, Detailed);
        // A host that supplied a stream has it sent as it stands; otherwise the listing is
        // read once the data connection is made.
        if (!transfer.Stream()) {
            std::uint16_t year, month, day;
            DecodeDate(Now(), year, month, day);
            const std::string pattern = DirListPattern(Client, directory);
            const TClientPath located = AccountPathOf(Client, pattern);
            // The folder listed is held open now, beneath its account folder, and read when
            // the data connection comes; one that leads out of it (a link) fails at once, a
            // missing one is listed as finding nothing.
            win::FolderRef listed = win::BeneathFolder::Within(*located.Folder, ExtractFilePath(located.Relative));
            if (!listed && win::GetLastError() == win::ERROR_ACCESS_DENIED)
                throw Exception(win::ErrorText(win::ERROR_ACCESS_DENIED));
            transfer.Listing = std::make_unique<TDirListing>(directory, pattern, located.Folder, located.Relative,
                                                             std::move(listed), Detailed, showHidden, year);
        }
        StartDataSession(Client);
        Answer = "150 Opening data connection for directory list.";
    } catch (const std::exception& error) {
        Client->EndTransfer();
        Answer = Format("451 Failed: %s.", error.what());
    }
}

std::int64_t TFtpServer::SendListingBlock(TFtpCtrlSocket* Client, TWSocket* Data) {
    TDirListing& listing = *Client->Transfer()->Listing;
    if (!listing.Ready) {
        listing.Starved = true;
        if (!listing.Reading) ReadListingBlock(Client);
        return -1;
    }
    // A block whose shortcuts are followed here waits for the loop's next turn, which
    // comes once every socket ready by then has been served: one such block after another
    // would otherwise go on from one posted notice (a block read, room to send) to the
    // next while the sockets wait.
    if (!listing.Ready->Shortcuts.empty() && !listing.TurnCame) {
        listing.Starved = true;
        WaitForListingTurn(Client);
        return -1;
    }
    listing.TurnCame = false;
    const std::unique_ptr<TDirListing::TBlock> block = std::move(listing.Ready);
    std::string bytes;
    try {
        // The next block is read while this one goes out.
        if (!block->Last) ReadListingBlock(Client);
        bytes = FinishListingBlock(Client, *block);
    } catch (const std::exception&) {
        listing.Failed = true;
        throw;
    }
    if (!bytes.empty()) Data->Send(bytes.data(), static_cast<int>(bytes.size()));
    return static_cast<std::int64_t>(bytes.size());
}

void TFtpServer::ReadListingBlock(TFtpCtrlSocket* Client) {
    TDirListing& listing = *Client->Transfer()->Listing;
    const std::shared_ptr<TDirListing::TReader> reader = listing.Reader;
    const std::uint64_t key = TransferKey(Client);
    listing.Reading = win::WorkPool::Instance().Submit(
        [reader](const win::WorkPool::StopToken& stop) { reader->ReadBlock(stop); },
        [this, key](std::exception_ptr failure) {
            if (TFtpCtrlSocket* client = TransferClient(key)) ListingBlockRead(client, failure);
        });
}

void TFtpServer::ListingBlockRead(TFtpCtrlSocket* Client, std::exception_ptr Failure) {
    TFtpTransfer& transfer = *Client->Transfer();
    TDirListing& listing = *transfer.Listing;
    listing.Reading = 0;
    if (transfer.Aborted) return;
    try {
        if (Failure) std::rethrow_exception(Failure);
        listing.Ready = listing.Reader->TakeBlock();
    } catch (const std::exception& error) {
        // Out of memory, say: the listing fails, nothing else does.
        listing.Failed = true;
        AbortTransfer(Client, error.what());
        return;
    }
    if (!listing.Starved) return;
    listing.Starved = false;
    SendNextDataChunk(Client, Client->DataSocket());
}

void TFtpServer::WaitForListingTurn(TFtpCtrlSocket* Client) {
    m_listingTurns.push_back(TransferKey(Client));
    // Set anew, the timer would come later with every listing that joins the queue, and
    // then serve them all in one go.
    if (m_listingTurns.size() == 1) win::SetTimer(m_window, kListingTurnTimer, kListingTurnDelay, nullptr);
}

void TFtpServer::ListingTurnTimer() {
    // One block a turn, the one that has waited longest: the sockets ready meanwhile are
    // served before the next, however many listings of shortcuts wait.
    while (!m_listingTurns.empty()) {
        const std::uint64_t key = m_listingTurns.front();
        m_listingTurns.pop_front();
        TFtpCtrlSocket* client = TransferClient(key);
        if (!client || client->TransferAborted()) continue;
        TDirListing& listing = *client->Transfer()->Listing;
        listing.TurnCame = true;
        listing.Starved = false;
        SendNextDataChunk(client, client->DataSocket());
        break;
    }
    // The timer repeats: it stays for the blocks still waiting, off once none is left.
    if (m_listingTurns.empty()) win::KillTimer(m_window, kListingTurnTimer);
}

std::string TFtpServer::FinishListingBlock(TFtpCtrlSocket* Client, TDirListing::TBlock& Block) {
    TFtpTransfer& transfer = *Client->Transfer();
    TDirListing& listing = *transfer.Listing;
    std::string bytes;
    if (Block.Shortcuts.empty()) {
        bytes = std::move(Block.Text);
    } else {
        std::size_t from = 0;
        for (const auto& shortcut : Block.Shortcuts) {
            bytes.append(Block.Text, from, shortcut.first - from);
            bytes += FormatDirEntry(shortcut.second, listing.Folder, listing.Year, Client);
            from = shortcut.first;
        }
        bytes.append(Block.Text, from, std::string::npos);
    }
    if (!Block.Last) return bytes;
    if (!Block.Listed) bytes += ShownPath(Client, listing.Pattern) + " not found\r\n";
    // The host's additions come last, written into a stream of their own that is then
    // sent as the transfer's.
    listing.Ended = true;
    transfer.SetOwnedStream(std::make_unique<TMemoryStream>());
    std::string directory = listing.Directory;
    TriggerAlterDirectory(Client, directory, listing.Detailed);
    if (TStream* additions = transfer.Stream()) additions->Seek(0, soBeginning);
    return bytes;
}

// --- Listing lines ----------------------------------------------------------------------

std::string WithoutListOptions(const std::string& Params, bool& ShowHidden) {
    ShowHidden = false;
    std::size_t pos = 0;
    bool options = false;
    for (;;) {
        while (pos < Params.size() && IsBlank(Params[pos])) ++pos;
        if (pos >= Params.size() || Params[pos] != '-') break;
        options = true;
        const std::size_t start = pos;
        while (pos < Params.size() && !IsBlank(Params[pos])) ++pos;
        if (Params.find('a', start) < pos) ShowHidden = true;
    }
    // Without options the argument is a name as it stands: " a" is not "a".
    return options ? Params.substr(pos) : Params;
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
