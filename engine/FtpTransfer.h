// One data transfer of a client: what a STOR, RETR, LIST or NLST started, from the
// command that starts it to the end of its data session. Its kind, its file, its stream,
// its restart offset and its failure are its own: the commands that come between (NOOP,
// TYPE, PWD, a REST for the next one) change nothing of it.
//
// The client owns its transfer (TFtpCtrlSocket::Transfer), the server's data routines
// (FtpSrvData.cpp, FtpSrvList.cpp) run it; loop thread only. A listing the engine builds
// keeps the state of its reading here too (TDirListing), whose blocks are read on the
// work pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Beneath.h"
#include "platform/WorkPool.h"
#include "ui/FileUtils.h"

class TStream;

// What the data session does, and so which of the server's routines serve the data
// socket: an upload, or a download of a file, a host's stream or a listing.
enum class TTransferKind { Store, Retrieve, List };

// A listing of a folder that the engine builds (LIST, NLST), read a block at a time as
// the data connection takes it: nothing is read before the connection is made, and no
// more than a block is read ahead, so that a listing holds memory for what is in flight,
// never for the whole folder. The blocks are read on the work pool; the lines of
// shortcuts, which the client's rights decide, are finished on the loop.
class TDirListing {
public:
    // What one turn of reading gave: lines, and the shortcuts among the entries, to be
    // made lines on the loop where they stand in Text.
    struct TBlock {
        std::string Text;
        std::vector<std::pair<std::size_t, TSearchRec>> Shortcuts;
        // The search has ended with this block.
        bool Last = false;
        // Some entry of the listing, in this block or before, gave a line.
        bool Listed = false;
    };

    // Beneath: the account folder that Pattern lies in, held open, and RelativePattern the
    // pattern beneath it (ClientPaths.h): the search reads nothing outside that folder.
    // Listed: the folder of the pattern, held open since the command was allowed, so that
    // the listing reads that folder however it is renamed before the data connection
    // comes; null for one that was missing then (the listing finds nothing).
    TDirListing(std::string Directory, std::string Pattern, win::FolderRef Beneath, std::string RelativePattern,
                win::FolderRef Listed, bool Detailed, bool ShowHidden, int Year);
    // A block still being read is dropped: its end is nobody's any more.
    ~TDirListing();
    TDirListing(const TDirListing&) = delete;
    TDirListing& operator=(const TDirListing&) = delete;

    const std::string Directory;  // the argument as OnBuildDirectory left it
    const std::string Pattern;    // what is searched
    const std::string Folder;     // the folder of the entries found
    const win::FolderRef Beneath;
    const std::string RelativePattern;
    const win::FolderRef Listed;
    const bool Detailed;
    const bool ShowHidden;
    const int Year;               // the current year: a date of another shows its year

    // The block being read on the pool, 0 when none is.
    win::WorkPool::Ticket Reading = 0;
    // A block read and not sent yet.
    std::unique_ptr<TBlock> Ready;
    // The data socket asked for a block that had not come yet: its arrival sends it.
    bool Starved = false;
    // The loop's turn for the block whose shortcuts it follows has come (see
    // kListingTurnDelay).
    bool TurnCame = false;
    // The last block has been sent; what follows are the host's additions (its stream).
    bool Ended = false;
    // The listing itself failed (a block could not be read, or the host's additions),
    // not its data connection: the reply is the listing's failure.
    bool Failed = false;

    // The reader that a block's work on the pool fills; the loop takes its block once the
    // work has ended, and never touches it while one runs.
    class TReader;
    std::shared_ptr<TReader> Reader;
};

class TDirListing::TReader {
public:
    TReader(const TDirListing& Listing);
    // On the pool: reads the entries that fill the next block (kListingBlockSize bytes
    // of lines, or kListingBlockShortcuts shortcuts), or until Stop is requested.
    void ReadBlock(const win::WorkPool::StopToken& Stop);
    // On the loop, once ReadBlock has returned.
    std::unique_ptr<TBlock> TakeBlock() { return std::move(m_block); }

private:
    const win::FolderRef m_beneath;
    const std::string m_relativePattern;
    const win::FolderRef m_listedFolder;
    const std::string m_folder;
    const bool m_detailed;
    const bool m_showHidden;
    const int m_year;
    TSearchRec m_entry;
    bool m_started = false;
    bool m_found = false;
    bool m_listed = false;
    std::unique_ptr<TBlock> m_block;
};

struct TFtpTransfer {
    TFtpTransfer(unsigned Serial, TTransferKind Kind, std::int64_t RestartOffset);
    ~TFtpTransfer();
    TFtpTransfer(const TFtpTransfer&) = delete;
    TFtpTransfer& operator=(const TFtpTransfer&) = delete;

    // Tells the transfer apart from the client's others: a data-socket event or a posted
    // message of an ended one finds another number and is ignored.
    const unsigned Serial;
    const TTransferKind Kind;
    // The file: the client's argument after BuildFilePath, and its full path (empty for a
    // listing), set with SetPath.
    std::string FileName;
    std::string Path;
    // Where the engine opens Path: the account folder it lies in, held open, and the path
    // beneath it (ClientPaths.h). Whatever link is put in its way before the data
    // connection comes (the client chooses when), the open stays beneath that folder.
    // Null when Path lies in none of the client's folders: the engine opens nothing.
    win::FolderRef Folder;
    std::string Relative;
    // From REST: where the file is read or written from.
    const std::int64_t RestartOffset;
    // The data connection is made: from the session-connected routine on.
    bool Connected = false;
    // The data session has closed; its end is being told (TFtpCtrlSocket::CloseDataSession).
    bool Closed = false;
    bool Aborted = false;
    // ABOR is closing the data connection (the client asked for that end), or the stall
    // deadline is (the client took or gave no byte in time): answered 426 either way.
    bool AbortRequested = false;
    // Told in the failure replies.
    std::string ErrorText = "Transfer Ok";
    // The end of a download was found and the close of its connection posted.
    bool EndPosted = false;
    // Bytes of the download handed to the data socket since OnRetrDataSent last told of them.
    std::int64_t UnreportedBytes = 0;
    // What the data connection had moved (win::BytesMoved) at the last look for a stall,
    // and the looks since then that found it unchanged.
    long long MovedAtLook = -1;
    int QuietLooks = 0;
    // The listing the engine builds for a LIST or NLST, unless the host supplied a stream.
    std::unique_ptr<TDirListing> Listing;

    // Path, and where it lies (Located, for FilePath).
    void SetPath(const std::string& FilePath, win::FolderRef Located, std::string RelativePath);

    // The stream of the transfer: a host's (which it keeps owning) or the engine's own.
    TStream* Stream() const { return m_stream; }
    void SetStream(TStream* Stream);
    bool OwnsStream() const { return m_ownedStream != nullptr; }
    void SetOwnedStream(std::unique_ptr<TStream> Stream);
    void FreeStream();
    // The buffer of the transfer's steps through a stream or of an upload
    // (kTransferBufferSize bytes), made on first use; gone with the transfer.
    char* StepBuffer();
    // The transfer held memory of its own beyond its file: a step buffer, or a listing's
    // blocks and its search's names.
    bool HeldMemory() const { return m_stepBuffer || Listing; }
    // Lets go of the stream, the step buffer and the listing: what is left is the record
    // of the transfer (its path, its failure).
    void Release();

private:
    TStream* m_stream = nullptr;
    std::unique_ptr<TStream> m_ownedStream;
    std::unique_ptr<char[]> m_stepBuffer;
};
