// TZipArchiver: the non-visual component that makes and unpacks zip archives through
// the two run-time libraries of ZipDllParams.h. Each operation loads its library (unless
// it is loaded already), fills a parameter block from the properties, makes one blocking
// call, relays progress and messages to the events and unloads the library again.
// The component also keeps the list of the entries of the archive named by ZipFilename,
// read from the local headers (ZipArchScan.h).
//
// The component belongs to the thread that runs its operations; only the stop request
// may be made from another thread, while an operation runs.
//
// Paths in the properties are the system's Windows paths ("C:\dir\file.zip"); they are
// turned into POSIX paths in one place, where a block is filled. Failures are shown
// (ShowText: the component's text sink, else ShowMessage) and end the operation; only
// the entry scan raises errors to the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/ZipDllParams.h"
#include "archive/ZipLimits.h"
#include "platform/Beneath.h"
#include "platform/Library.h"
#include "ui/Classes.h"

enum AddOptsEnum {
    AddDirNames,
    AddRecurseDirs,
    AddMove,
    AddFreshen,
    AddUpdate,
    AddZipTime,
    AddForceDOS,
    AddHiddenFiles,
    AddEncrypt
};
using AddOpts = std::set<AddOptsEnum>;

enum ExtrOptsEnum { ExtrDirNames, ExtrOverWrite, ExtrFreshen, ExtrUpdate, ExtrTest };
using ExtrOpts = std::set<ExtrOptsEnum>;

enum SFXOptsEnum { SFXAskCmdLine, SFXAskFiles, SFXHideOverWriteBox };
using SFXOpts = std::set<SFXOptsEnum>;

enum OvrOpts { OvrConfirm, OvrAlways, OvrNever };

enum ProgressType { NewFile, ProgressUpdate, EndOfBatch };

using TProgressEvent = std::function<void(TObject* Sender, ProgressType ProgrType,
                                          const std::string& Filename, int FileSize)>;
// Named apart from the application's message hook (TMessageEvent of ui/Forms.h), since
// the program includes both.
using TZipMessageEvent = std::function<void(TObject* Sender, int ErrCode, const std::string& Message)>;

// One local file header as stored (little-endian fields, decoded), and its name. An
// entry written as a stream (flag bit 3: sizes and CRC after its data) has them from the
// central directory instead.
struct ZipDirEntry {
    std::uint16_t VersionNeeded = 0;
    std::uint16_t Flag = 0;
    std::uint16_t CompressionMethod = 0;
    std::uint16_t ModifTime = 0;
    std::uint16_t ModifDate = 0;
    std::uint32_t CRC32 = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t UncompressedSize = 0;
    std::uint16_t FileNameLength = 0;
    std::uint16_t ExtraFieldLength = 0;
    // At most ZipMaxEntryName bytes of the stored name; a longer one is cut there.
    std::string FileName;
};
using ZipEntryList = std::vector<std::unique_ptr<ZipDirEntry>>;

// Where a component's texts go in place of the message box; called on the thread of the
// operation that shows them.
using TZipTextSink = std::function<void(const std::string& Text)>;

// The text of the stream error that ends an entry scan asked to stop.
constexpr const char* ZipScanStoppedText = "Zip file scan stopped";

class TZipArchiver : public TComponent {
public:
    explicit TZipArchiver(TComponent* owner);
    ~TZipArchiver() override;

    bool Verbose() const { return m_verbose; }
    void SetVerbose(bool value) { m_verbose = value; }
    bool Trace() const { return m_trace; }
    void SetTrace(bool value) { m_trace = value; }
    int AddCompLevel() const { return m_addCompLevel; }
    void SetAddCompLevel(int value) { m_addCompLevel = value; }
    const AddOpts& AddOptions() const { return m_addOptions; }
    void SetAddOptions(const AddOpts& value) { m_addOptions = value; }
    const std::string& ExtrBaseDir() const { return m_extrBaseDir; }
    void SetExtrBaseDir(const std::string& value) { m_extrBaseDir = value; }
    const ExtrOpts& ExtrOptions() const { return m_extrOptions; }
    void SetExtrOptions(const ExtrOpts& value) { m_extrOptions = value; }
    // The file specifications of the next operation; cleared by every operation.
    TStringList* FSpecArgs() const { return m_fSpecArgs.get(); }
    void SetFSpecArgs(const TStringList* value) { m_fSpecArgs->Assign(value); }
    const std::string& ZipFilename() const { return m_zipFilename; }
    // Rescans the archive (outside design time); the scan's stream errors reach the caller.
    void SetZipFilename(const std::string& value);
    const std::string& Password() const { return m_password; }
    // A short string: at most 255 characters are kept.
    void SetPassword(const std::string& value) { m_password = value.substr(0, 255); }
    const std::string& DLLDirectory() const { return m_dllDirectory; }
    void SetDLLDirectory(const std::string& value);
    // Folders the caller holds open (Beneath.h), each with its Windows path. A path of the
    // next operations that lies in one of them (the deepest) reaches the library as beneath
    // that folder's descriptor (ZipHeldFolderPrefix): the library then works on the folder
    // the caller decided on, whatever the folders on its path have become. Kept, and held
    // open, until set again.
    using THeldFolder = std::pair<std::string, win::FolderRef>;
    void SetHeldFolders(std::vector<THeldFolder> value) { m_heldFolders = std::move(value); }

    // Stored for the self-extractor; no operation of this component reads them.
    const SFXOpts& SFXOptions() const { return m_sfxOptions; }
    void SetSFXOptions(const SFXOpts& value) { m_sfxOptions = value; }
    const std::string& SFXPath() const { return m_sfxPath; }
    void SetSFXPath(const std::string& value) { m_sfxPath = value; }
    OvrOpts SFXOverWriteMode() const { return m_sfxOverWriteMode; }
    void SetSFXOverWriteMode(OvrOpts value) { m_sfxOverWriteMode = value; }
    const std::string& SFXCaption() const { return m_sfxCaption; }
    void SetSFXCaption(const std::string& value) { m_sfxCaption = value; }
    const std::string& SFXDefaultDir() const { return m_sfxDefaultDir; }
    void SetSFXDefaultDir(const std::string& value) { m_sfxDefaultDir = value; }
    const std::string& SFXCommandLine() const { return m_sfxCommandLine; }
    void SetSFXCommandLine(const std::string& value) { m_sfxCommandLine = value; }

    TNotifyEvent OnDirUpdate;
    TProgressEvent OnProgress;
    TZipMessageEvent OnMessage;

    // The texts the component shows (a refusal, a library not found, a scan that found
    // no entry) go to TextSink when it is set, else to ShowMessage. Whoever runs the
    // component off the loop gives it the sink of the work that runs, so that no text
    // passes through the process's one message box handler, which the loop owns.
    const TZipTextSink& TextSink() const { return m_textSink; }
    void SetTextSink(TZipTextSink value) { m_textSink = std::move(value); }
    void ShowText(const std::string& Text) const;

    // Set from an event to ask the running library to stop.
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }

    // The stop request, made from any thread (a program that ends while an operation
    // runs on another): the entry scan raises ZipScanStoppedText before it reads its next
    // block, a library is answered "stop" at its next callback, as with Cancel, and
    // AddFiles and ExtractFiles call no library. Unlike Cancel, which every operation
    // clears, the request holds until the caller withdraws it, so that one made just
    // before an operation starts is not lost.
    void RequestStop() { m_stopRequested = true; }
    void WithdrawStopRequest() { m_stopRequested = false; }
    bool StopRequested() const { return m_stopRequested; }
    // The last library call's result: the number of files it handled.
    int ResultCount() const { return m_resultCount; }

    // The entry list of the archive, in archive order.
    int Count() const { return static_cast<int>(m_entries.size()); }
    const ZipDirEntry& DirEntry(int index) const { return *m_entries.at(static_cast<std::size_t>(index)); }
    // Where the first local header starts (after a self-extractor's program); 0 when none.
    std::int64_t FirstHeaderOffset() const { return m_firstHeaderOffset; }

    void AddFiles();
    void ExtractFiles();

    void LoadZipLibrary();
    void LoadUnzipLibrary();
    void UnloadZipLibrary();
    void UnloadUnzipLibrary();

    // The callback handed to both libraries; runs inside their call, on this thread.
    static std::int32_t ZipDllCallback(ZipCallbackInfo* info) noexcept;

protected:
    void ClearContents();
    void ScanArchive();

private:
    // Texts copied into the fixed buffers of a parameter block; they live for one call.
    struct CallBuffers;

    bool FillBuffers(CallBuffers& buffers) const;
    // The held folder that holds a Windows path of a property (the deepest), and the rest
    // of the path beneath it; nullptr when none does.
    const THeldFolder* HeldFolderOf(const std::string& windowsPath, std::string& rest) const;
    // The POSIX path that a library is given for a Windows path of a property.
    std::string LibraryPath(const std::string& windowsPath) const;
    // The cells that both parameter blocks fill alike: the caller, the callback, the
    // archive's name and the file patterns.
    template <typename Block>
    void FillSharedCells(Block& params, const CallBuffers& buffers) const;
    // The library's one call; an event that raised inside it is told once it is back.
    template <typename Block>
    void CallLibrary(win::FARPROC exec, Block* params);
    void ScanEntries();
    void RelayCallback(const ZipCallbackInfo& info);

    bool m_verbose = false;
    bool m_trace = false;
    int m_addCompLevel = 9;
    AddOpts m_addOptions;
    std::string m_extrBaseDir;
    ExtrOpts m_extrOptions;
    std::unique_ptr<TStringList> m_fSpecArgs;
    std::string m_zipFilename;
    std::string m_password;
    std::string m_dllDirectory;
    std::vector<THeldFolder> m_heldFolders;
    SFXOpts m_sfxOptions;
    std::string m_sfxPath;
    OvrOpts m_sfxOverWriteMode = OvrConfirm;
    std::string m_sfxCaption = "Self-extracting Archive";
    std::string m_sfxDefaultDir;
    std::string m_sfxCommandLine;
    TZipTextSink m_textSink;

    // No form in this layer carries a window handle; the libraries do not use it.
    std::uintptr_t m_ownerHandle = 0;
    ZipEntryList m_entries;
    std::int64_t m_firstHeaderOffset = 0;
    bool m_cancel = false;
    std::atomic<bool> m_stopRequested{false};
    bool m_zipBusy = false;
    bool m_unzipBusy = false;
    int m_resultCount = 0;
    // An event that raised inside a library call: the call is cancelled, the error shown.
    bool m_eventFailed = false;
};
