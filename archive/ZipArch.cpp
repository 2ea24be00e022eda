/*
 * Loads the zip and unzip libraries, builds their parameter blocks from the component's state, and
 * turns the libraries' callbacks into the component's events. Each library's handle and entry
 * points live in one shared binding for the whole process. Each operation runs inside an
 * OperationScope, which marks the component busy and unloads the library afterwards if that
 * operation loaded it. Paths are copied into fixed buffers either as POSIX paths or, when a held
 * folder covers them, as a prefix naming that folder's descriptor. A path that does not fit its
 * buffer refuses the whole call.
 */
#include "archive/ZipArch.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/Library.h"
#include "platform/PathRules.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "ui/Dialogs.h"

namespace {

// A library's names and, once loaded, its handle and entry points. One per library for
// the whole process, shared by every component, as a loaded module is.
struct LibraryBinding {
    const char* dllName;
    const char* execName;
    const char* versionName;
    const char* loadedText;
    // A handle of 0 means not loaded. LoadBinding does nothing while a handle is set, and
    // UnloadBinding clears all three members together.
    win::HMODULE handle = 0;
    win::FARPROC exec = nullptr;
    win::FARPROC version = nullptr;
};

LibraryBinding& ZipBinding() {
    // Built on the first call and returned by reference, so a load or unload made through any
    // component is seen by every other one.
    static LibraryBinding binding{"ZIPDLL.DLL", "ZipDllExec", "GetZipDllVersion", "ZIP DLL Loaded"};
    return binding;
}

LibraryBinding& UnzipBinding() {
    static LibraryBinding binding{"UNZDLL.DLL", "UnzDllExec", "GetUnzDllVersion", "UNZ DLL Loaded"};
    return binding;
}

// The one place where a library's system name becomes our file name: "ZIPDLL.DLL" is
// "libzipdll.so", "UNZDLL.DLL" is "libunzdll.so".
std::string LibraryFileName(const std::string& dllName) {
    // "ZIPDLL.DLL" lowers to "zipdll.dll", loses ".dll" and becomes "libzipdll.so". A name without
    // that ending, or one that is only ".dll", keeps its whole text.
    std::string base = LowerCase(dllName);
    const std::string extension = ".dll";
    if (base.size() > extension.size() && base.compare(base.size() - extension.size(), extension.size(), extension) == 0)
        base.resize(base.size() - extension.size());
    return "lib" + base + ".so";
}

// The one place where the component's Windows paths become POSIX paths.
std::string PosixPathOf(const std::string& windowsPath) {
    return win::ToPosixPath(windowsPath);
}

bool IsFile(const std::string& posixPath) {
    std::error_code error;
    // The error_code overload turns a failed status into false instead of an exception, and an
    // empty path is false without a lookup.
    return !posixPath.empty() && std::filesystem::is_regular_file(posixPath, error);
}

bool IsDirectory(const std::string& posixPath) {
    std::error_code error;
    return !posixPath.empty() && std::filesystem::is_directory(posixPath, error);
}

// Looks in DLLDirectory first, then in the program folder, then beside the executable
// (the program folder may be another one, named by VANTOR_HOME); never through the
// loader's own search path, so a stray library elsewhere on the machine is never
// picked up. With the file in none of them, the program folder's name is tried, and
// fails.
void LoadBinding(LibraryBinding& binding, const std::string& dllDirectory, bool trace, const TZipArchiver& shower) {
    if (binding.handle) return;
    const std::string fileName = LibraryFileName(binding.dllName);
    const std::string inProgramFolder = win::ProgramFolder() + "/" + fileName;
    std::string path;
    // With no DLLDirectory the first candidate is empty, which IsFile rejects, so the search goes
    // on to the program folder.
    for (const std::string& candidate :
         {dllDirectory.empty() ? std::string() : PosixPathOf(dllDirectory) + "/" + fileName, inProgramFolder,
          win::ExecutableFolder() + "/" + fileName}) {
        if (IsFile(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) path = inProgramFolder;

    // The handle is kept even when an entry point is missing below, so callers must check exec
    // itself, as AddFiles and ExtractFiles do.
    binding.handle = win::LoadLibrary(path);
    if (!binding.handle) {
        shower.ShowText(std::string(binding.dllName) + " not found");
        return;
    }
    if (trace) shower.ShowText(binding.loadedText);
    binding.exec = win::GetProcAddress(binding.handle, binding.execName);
    if (!binding.exec)
        shower.ShowText(std::string(binding.execName) + " function not found in " + binding.dllName);
    binding.version = win::GetProcAddress(binding.handle, binding.versionName);
    if (!binding.version)
        shower.ShowText(std::string(binding.versionName) + " function not found in " + binding.dllName);
}

void UnloadBinding(LibraryBinding& binding) {
    // The entry points are cleared with the handle so that a later LoadBinding, which looks only
    // at the handle, loads everything afresh.
    if (binding.handle) win::FreeLibrary(binding.handle);
    binding.handle = 0;
    binding.exec = nullptr;
    binding.version = nullptr;
}

ZipCell Flag(bool value) {
    return value ? ZipTrue : ZipFalse;
}

template <std::size_t Size>
ZipCell Address(const std::array<char, Size>& buffer) {
    // The buffer must outlive the library call. The callers keep their CallBuffers alive until
    // CallLibrary has returned.
    return reinterpret_cast<ZipCell>(buffer.data());
}

template <std::size_t Size>
void CopyText(const std::string& text, std::array<char, Size>& buffer) {
    // Requires text.size() < Size, since the terminator takes one more byte. The password check in
    // FillBuffers and the size check in CopyPath ensure this.
    std::memcpy(buffer.data(), text.data(), text.size());
    buffer[text.size()] = '\0';
}

// Nothing may be written past the block's buffers, and a cut path would name another
// file, so a path that does not fit refuses the whole operation.
template <std::size_t Size>
bool CopyPath(const std::string& windowsPath, const std::string& posixPath, std::array<char, Size>& buffer,
              const TZipArchiver& shower) {
    // A POSIX path of exactly buffer.size() characters is refused, because its terminator would
    // not fit. A non-empty Windows path whose POSIX form came out empty is refused too.
    if ((posixPath.empty() && !windowsPath.empty()) || posixPath.size() >= buffer.size()) {
        shower.ShowText("Error - invalid path: " + windowsPath);
        return false;
    }
    CopyText(posixPath, buffer);
    return true;
}

// Holds a busy flag for one operation and, when the operation loaded its library,
// unloads it again however the operation ends.
class OperationScope {
public:
    OperationScope(bool& busy, bool& cancel, LibraryBinding& binding)
        : m_busy(busy), m_cancel(cancel), m_binding(binding) {
        // The cancel flag is cleared at the start, so a cancel left over from an earlier operation
        // cannot stop this one.
        m_busy = true;
        m_cancel = false;
    }
    ~OperationScope() {
        // The library is unloaded before the busy flag drops, so no second operation starts while
        // it is still being freed.
        if (m_loadedHere) UnloadBinding(m_binding);
        m_cancel = false;
        m_busy = false;
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    // True when the library is there to call, loading it for this operation if needed.
    bool Bind(const TZipArchiver& component) {
        // The library is loaded only when no handle is set. m_loadedHere records whether this
        // scope did it, so a library loaded earlier by LoadZipLibrary or LoadUnzipLibrary stays
        // loaded afterwards.
        if (!m_binding.handle) {
            LoadBinding(m_binding, component.DLLDirectory(), component.Trace(), component);
            m_loadedHere = m_binding.handle != 0;
        }
        return m_binding.handle != 0;
    }

private:
    bool& m_busy;
    bool& m_cancel;
    LibraryBinding& m_binding;
    bool m_loadedHere = false;
};

}  // namespace

// The fixed arrays whose addresses go into the parameter block, one name buffer for each file
// spec.
struct TZipArchiver::CallBuffers {
    using NameBuffer = std::array<char, ZipNameBufferSize>;
    NameBuffer zipName{};
    NameBuffer baseDir{};
    std::array<char, ZipPasswordBufferSize> password{};
    std::vector<NameBuffer> specs;
};

TZipArchiver::TZipArchiver(TComponent* owner) : TComponent(owner), m_fSpecArgs(std::make_unique<TStringList>()) {}

TZipArchiver::~TZipArchiver() {
    ClearContents();
}

void TZipArchiver::SetZipFilename(const std::string& value) {
    m_zipFilename = value;
    // Setting the name rescans the archive at once, except at design time.
    if (!IsDesigning()) ScanArchive();
}

void TZipArchiver::SetDLLDirectory(const std::string& value) {
    if (value == m_dllDirectory) return;
    m_dllDirectory = value;
    // Only one trailing backslash is trimmed, so "dlls\\" becomes "dlls". The equality test runs
    // on the untrimmed value.
    if (!m_dllDirectory.empty() && m_dllDirectory.back() == '\\') m_dllDirectory.pop_back();
}

void TZipArchiver::ShowText(const std::string& Text) const {
    if (m_textSink)
        m_textSink(Text);
    else
        ShowMessage(Text);
}

void TZipArchiver::LoadZipLibrary() {
    LoadBinding(ZipBinding(), m_dllDirectory, m_trace, *this);
}

void TZipArchiver::LoadUnzipLibrary() {
    LoadBinding(UnzipBinding(), m_dllDirectory, m_trace, *this);
}

void TZipArchiver::UnloadZipLibrary() {
    UnloadBinding(ZipBinding());
}

void TZipArchiver::UnloadUnzipLibrary() {
    UnloadBinding(UnzipBinding());
}

bool TZipArchiver::FillBuffers(CallBuffers& buffers) const {
    // The count and the password length are both checked before anything is copied. The password
    // needs room for its terminator, so one of exactly the buffer's size is refused.
    if (static_cast<std::size_t>(m_fSpecArgs->Count()) > ZipMaxSpecs) {
        ShowText("Error - too many file specifications");
        return false;
    }
    if (m_password.size() >= buffers.password.size()) {
        ShowText("Error - password too long");
        return false;
    }
    CopyText(m_password, buffers.password);
    if (!CopyPath(m_zipFilename, LibraryPath(m_zipFilename), buffers.zipName, *this)) return false;
    buffers.specs.resize(static_cast<std::size_t>(m_fSpecArgs->Count()));
    // Any spec that does not fit fails the whole fill, and the library is not called.
    for (int i = 0; i < m_fSpecArgs->Count(); ++i)
        if (!CopyPath(m_fSpecArgs->Strings(i), LibraryPath(m_fSpecArgs->Strings(i)),
                      buffers.specs[static_cast<std::size_t>(i)], *this))
            return false;
    return true;
}

const TZipArchiver::THeldFolder* TZipArchiver::HeldFolderOf(const std::string& windowsPath, std::string& rest) const {
    const THeldFolder* holder = nullptr;
    for (const THeldFolder& held : m_heldFolders) {
        std::string below;
        // Keeps the held folder with the longest Windows path that contains this path and has a
        // holder. rest receives the part of the path below that folder.
        if (held.second && (!holder || held.first.size() > holder->first.size()) &&
            win::PathBelow(windowsPath, held.first, below)) {
            holder = &held;
            rest = below;
        }
    }
    return holder;
}

std::string TZipArchiver::LibraryPath(const std::string& windowsPath) const {
    std::string rest;
    const THeldFolder* holder = HeldFolderOf(windowsPath, rest);
    if (!holder) return PosixPathOf(windowsPath);
    // Gives the held-folder prefix, then the held descriptor's number, then rest with its
    // backslashes turned to forward slashes.
    return ZipHeldFolderPrefix + std::to_string(holder->second->Descriptor()) + win::ForwardSlashes(rest);
}

template <typename Block>
void TZipArchiver::FillSharedCells(Block& params, const CallBuffers& buffers) const {
    params.Handle = static_cast<ZipCell>(m_ownerHandle);
    // ZipDllCallback casts this cell back to the component, so the component must outlive the
    // call.
    params.Caller = reinterpret_cast<ZipCell>(this);
    params.Version = ZipBlockVersion;
    params.Callback = reinterpret_cast<ZipCell>(&TZipArchiver::ZipDllCallback);
    params.Trace = Flag(m_trace);
    params.SpecCount = static_cast<ZipCell>(buffers.specs.size());
    params.ZipFileName = Address(buffers.zipName);
    params.Seal = ZipBlockSeal;
    // Only the first SpecCount entries of Specs are set.
    for (std::size_t i = 0; i < buffers.specs.size(); ++i) params.Specs[i] = Address(buffers.specs[i]);
}

template <typename Block>
void TZipArchiver::CallLibrary(win::FARPROC exec, Block* params) {
    // m_eventFailed is cleared first, because ZipDllCallback may set it during the call. It can
    // also be set by an exception that escapes the library, and either way the failure is shown
    // once, after the call returns.
    m_eventFailed = false;
    try {
        m_resultCount = reinterpret_cast<std::int32_t (*)(Block*)>(exec)(params);
    } catch (...) {
        m_eventFailed = true;
    }
    if (m_eventFailed) ShowText("Fatal DLL Error: abort exception");
}

void TZipArchiver::AddFiles() {
    // Reset first, so that every early return leaves a count of zero.
    m_resultCount = 0;
    if (m_fSpecArgs->Count() == 0) {
        ShowText("Error - no files to zip");
        return;
    }
    if (m_zipFilename.empty()) {
        ShowText("Error - no zip file specified");
        return;
    }
    // A busy component refuses the call, so an event fired during a call cannot start a second
    // one.
    if (m_zipBusy || StopRequested()) return;
    {
        LibraryBinding& binding = ZipBinding();
        OperationScope operation(m_zipBusy, m_cancel, binding);
        if (!operation.Bind(*this)) return;

        auto buffers = std::make_unique<CallBuffers>();
        if (FillBuffers(*buffers) && binding.exec) {
            auto params = std::make_unique<ZipParams>();
            FillSharedCells(*params, *buffers);
            params->Password = Address(buffers->password);
            params->Encrypt = Flag(m_addOptions.count(AddEncrypt) != 0);
            params->HiddenFiles = Flag(m_addOptions.count(AddHiddenFiles) != 0);
            params->Reserved11 = ZipTrue;
            params->Verbose = Flag(m_verbose || m_trace);
            params->Reserved14 = ZipTrue;
            params->Level = m_addCompLevel;
            // The block's flag is the inverse of the option: without AddDirNames, folder names are
            // dropped.
            params->JunkDirNames = Flag(m_addOptions.count(AddDirNames) == 0);
            params->Recurse = Flag(m_addOptions.count(AddRecurseDirs) != 0);
            params->Reserved20 = ZipTrue;
            params->ForceDOS = Flag(m_addOptions.count(AddForceDOS) != 0);
            params->Move = Flag(m_addOptions.count(AddMove) != 0);
            params->Update = Flag(m_addOptions.count(AddUpdate) != 0);
            // Update wins: with both options set, Update is true and Freshen false.
            params->Freshen = Flag(m_addOptions.count(AddFreshen) != 0 && m_addOptions.count(AddUpdate) == 0);
            params->ZipTime = Flag(m_addOptions.count(AddZipTime) != 0);
            CallLibrary(binding.exec, params.get());
        }
        // The specs are cleared whether or not the library was called, but not when Bind fails,
        // since that returns earlier.
        m_fSpecArgs->Clear();
    }
    if (m_resultCount > 0) ScanArchive();
}

void TZipArchiver::ExtractFiles() {
    m_resultCount = 0;
    if (!IsFile(LibraryPath(m_zipFilename))) {
        ShowText("Error - no zip file specified");
        return;
    }
    if (m_unzipBusy || StopRequested()) return;
    // The process's current folder is never the target: the server serves other
    // clients meanwhile, and a missing folder must not mean "wherever we stand".
    if (m_extrOptions.count(ExtrTest) == 0) {
        if (m_extrBaseDir.empty()) {
            ShowText("Error - no extraction directory specified");
            return;
        }
        if (!IsDirectory(LibraryPath(m_extrBaseDir))) {
            ShowText("Error - extraction directory not found: " + m_extrBaseDir);
            return;
        }
    }
    LibraryBinding& binding = UnzipBinding();
    OperationScope operation(m_unzipBusy, m_cancel, binding);
    if (!operation.Bind(*this)) return;

    auto buffers = std::make_unique<CallBuffers>();
    if (FillBuffers(*buffers) && CopyPath(m_extrBaseDir, LibraryPath(m_extrBaseDir), buffers->baseDir, *this) &&
        binding.exec) {
        auto params = std::make_unique<UnzipParams>();
        FillSharedCells(*params, *buffers);
        params->BaseDir = Address(buffers->baseDir);
        params->Password = Address(buffers->password);
        params->Test = Flag(m_extrOptions.count(ExtrTest) != 0);
        params->Reserved10 = ZipTrue;
        params->Verbose = Flag(m_verbose || m_trace);
        params->Update = Flag(m_extrOptions.count(ExtrUpdate) != 0);
        // As in AddFiles, with both options set Update is true and Freshen false.
        params->Freshen = Flag(m_extrOptions.count(ExtrFreshen) != 0 && m_extrOptions.count(ExtrUpdate) == 0);
        params->DirNames = Flag(m_extrOptions.count(ExtrDirNames) != 0);
        params->OverWrite = Flag(m_extrOptions.count(ExtrOverWrite) != 0);
        CallLibrary(binding.exec, params.get());
    }
    // Unlike AddFiles, no rescan follows, since extraction leaves the archive as it was.
    m_fSpecArgs->Clear();
}

std::int32_t TZipArchiver::ZipDllCallback(ZipCallbackInfo* info) noexcept {
    // Without a component to report to, the library is told to go on.
    if (!info || !info->Caller) return 0;
    auto* self = reinterpret_cast<TZipArchiver*>(info->Caller);
    // An event that raises must not unwind through the library: the library is asked
    // to stop and the caller shows the failure once the call has returned.
    try {
        self->RelayCallback(*info);
    } catch (...) {
        self->m_eventFailed = true;
        self->m_cancel = true;
    }
    // A nonzero cancel, including one set by a failed event, or a stop request answers -1;
    // otherwise the answer is 0.
    return self->m_cancel || self->StopRequested() ? -1 : 0;
}

void TZipArchiver::RelayCallback(const ZipCallbackInfo& info) {
    // strnlen is bounded by the array size, so a message without a terminator is never read past
    // its end.
    std::string text(info.Message, strnlen(info.Message, sizeof info.Message));
    switch (info.ActionCode) {
    case ZipActionNewFile:
        if (OnProgress) OnProgress(this, NewFile, text, info.FileSize);
        return;
    case ZipActionProgress:
        if (OnProgress) OnProgress(this, ProgressUpdate, " ", 0);
        return;
    case ZipActionEndOfBatch:
        if (OnProgress) OnProgress(this, EndOfBatch, " ", 0);
        return;
    default:
        // Codes below ZipActionMessage that are not handled above are dropped.
        if (info.ActionCode < ZipActionMessage) return;
        // At most two trailing line-break characters are removed: "text\r\n" becomes "text", but
        // "text\n\n\n" keeps one "\n".
        for (int i = 0; i < 2 && !text.empty() && (text.back() == '\r' || text.back() == '\n'); ++i)
            text.pop_back();
        if (OnMessage) OnMessage(this, info.ErrorCode, text);
        return;
    }
}
