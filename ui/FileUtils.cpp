/*
 * Wraps the platform's file calls in the class library's routines. A search opens a find handle
 * through StartFind. FindMatchingFile then skips entries whose special attributes were not asked
 * for and copies the kept entry into the TSearchRec. FindNext goes on from that same handle until
 * FindClose or the record's destructor ends it. Copies take the entry but not the handle, and
 * assignment ends the target's own search first. The other routines are single system calls or
 * string work on names, where '\', '/' and ':' all count as delimiters.
 */
#include "ui/FileUtils.h"

#include <functional>

namespace {

// Attributes an entry may carry only if the search asks for them. For example, Attr = faReadOnly
// gives ExcludeAttr 0x1E, so hidden, system and folder entries are skipped, while faAnyFile gives
// 0 and skips none; read-only and archive bits are never excluded.
constexpr int kSpecialAttributes = faHidden | faSysFile | faVolumeID | faDirectory;

// ':' counts so that a drive prefix such as "C:a.txt" splits after the colon.
bool IsPathDelimiter(char c) {
    return c == '\\' || c == '/' || c == ':';
}

std::size_t LastDelimiter(const std::string& fileName) {
    // Counts down with i-- > 0 so the unsigned index never wraps; an empty name yields npos.
    for (std::size_t i = fileName.size(); i-- > 0;)
        if (IsPathDelimiter(fileName[i])) return i;
    return std::string::npos;
}

// Skips entries with attributes the search did not ask for; the entry that stays fills
// the record. 0, or the error that ended the search.
int FindMatchingFile(TSearchRec& F) {
    // Any excluded bit skips the entry; a failing FindNextFile (for example no more entries) ends
    // the loop with that error and leaves the handle open for the caller to close.
    while (static_cast<int>(F.FindData.dwFileAttributes) & F.ExcludeAttr)
        if (!win::FindNextFile(F.FindHandle, &F.FindData)) return static_cast<int>(win::GetLastError());
    win::FILETIME local;
    win::FileTimeToLocalFileTime(&F.FindData.ftLastWriteTime, &local);
    win::WORD date = 0;
    win::WORD time = 0;
    // Out of the DOS range (before 1980, after 2107) the nearest representable value
    // stands in; the listing shows a date either way.
    win::FileTimeToDosDateTime(&local, &date, &time);
    // Example: a time word of 0x53CA holds 10 h, 30 min and 20 s (seconds are kept halved), and it
    // sits below the date word.
    F.Time = (static_cast<std::uint32_t>(date) << 16) | time;
    F.Size = static_cast<std::int64_t>(F.FindData.FileSize());
    F.Attr = static_cast<int>(F.FindData.dwFileAttributes);
    F.Name = F.FindData.cFileName;
    return 0;
}

}  // namespace

// ---- Searches --------------------------------------------------------------------

TSearchRec::TSearchRec(const TSearchRec& other)
    : Time(other.Time), Size(other.Size), Attr(other.Attr), Name(other.Name), ExcludeAttr(other.ExcludeAttr),
      FindData(other.FindData) {}

// FindHandle is not copied, so the target keeps an invalid handle after its own search is closed
// here; without that close, its handle would be lost open.
TSearchRec& TSearchRec::operator=(const TSearchRec& other) {
    if (this != &other) {
        FindClose(*this);
        Time = other.Time;
        Size = other.Size;
        Attr = other.Attr;
        Name = other.Name;
        ExcludeAttr = other.ExcludeAttr;
        FindData = other.FindData;
    }
    return *this;
}

TSearchRec::~TSearchRec() {
    FindClose(*this);
}

namespace {

// The search's first matching entry once Start has opened it.
int StartFind(int Attr, TSearchRec& F, const std::function<win::HANDLE()>& Start) {
    // Reusing a record for a new search ends the one it still holds.
    FindClose(F);
    // Attributes outside kSpecialAttributes never land in ExcludeAttr, whatever Attr holds.
    F.ExcludeAttr = ~Attr & kSpecialAttributes;
    F.FindHandle = Start();
    if (F.FindHandle == win::INVALID_HANDLE_VALUE) return static_cast<int>(win::GetLastError());
    int result = FindMatchingFile(F);
    // A search that opened but found nothing is closed here, so on any nonzero result the record
    // holds no handle.
    if (result != 0) FindClose(F);
    return result;
}

}  // namespace

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
    // The lambda captures by reference; StartFind calls it at once, while Path and F are still
    // alive.
    return StartFind(Attr, F, [&] { return win::FindFirstFile(Path, &F.FindData); });
}

int FindFirstBeneath(const win::BeneathFolder& Folder, const std::string& RelativePattern, int Attr,
                     TSearchRec& F, const win::BeneathFolder* Searched) {
    return StartFind(Attr, F,
                     [&] { return win::FindFirstFileBeneath(Folder, RelativePattern, &F.FindData, Searched); });
}

int FindNext(TSearchRec& F) {
    // Needs the handle left by a successful FindFirst; after an error it stays open until
    // FindClose or the destructor.
    if (!win::FindNextFile(F.FindHandle, &F.FindData)) return static_cast<int>(win::GetLastError());
    return FindMatchingFile(F);
}

void FindClose(TSearchRec& F) {
    // Repeated calls do nothing, which lets the destructor and StartFind call it without checking.
    if (F.FindHandle == win::INVALID_HANDLE_VALUE) return;
    win::FindClose(F.FindHandle);
    F.FindHandle = win::INVALID_HANDLE_VALUE;
}

// ---- Entries ---------------------------------------------------------------------

bool FileExists(const std::string& FileName) {
    win::DWORD attributes = win::GetFileAttributes(FileName);
    // An attribute lookup that fails (no such entry, bad path) counts as absent.
    return attributes != win::INVALID_FILE_ATTRIBUTES && !(attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& Directory) {
    win::DWORD attributes = win::GetFileAttributes(Directory);
    return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

int FileGetAttr(const std::string& FileName) {
    win::DWORD attributes = win::GetFileAttributes(FileName);
    return attributes == win::INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int>(attributes);
}

bool CreateDir(const std::string& Dir) {
    return win::CreateDirectory(Dir) != 0;
}

bool RemoveDir(const std::string& Dir) {
    return win::RemoveDirectory(Dir) != 0;
}

bool DeleteFile(const std::string& FileName) {
    return win::DeleteFile(FileName) != 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
    return win::MoveFile(OldName, NewName) != 0;
}

// ---- Names -----------------------------------------------------------------------

std::string ExtractFilePath(const std::string& FileName) {
    std::size_t i = LastDelimiter(FileName);
    // Keeps the delimiter: "C:a.txt" gives "C:", "a.txt" gives "".
    return i == std::string::npos ? std::string() : FileName.substr(0, i + 1);
}

std::string ExtractFileDir(const std::string& FileName) {
    std::string path = ExtractFilePath(FileName);
    // "C:\pub\" gives "C:\pub", but a root keeps its backslash: "C:\", "\".
    if (path.size() > 1 && path.back() != ':' && !IsPathDelimiter(path[path.size() - 2])) path.pop_back();
    return path;
}

std::string ExtractFileName(const std::string& FileName) {
    std::size_t i = LastDelimiter(FileName);
    return i == std::string::npos ? FileName : FileName.substr(i + 1);
}

std::string ExtractFileExt(const std::string& FileName) {
    // A dot counts only after the last delimiter: "C:\a.b\c" has no extension, "a.tar.gz" gives
    // ".gz".
    std::size_t i = FileName.find_last_of(".\\/:");
    return i != std::string::npos && FileName[i] == '.' ? FileName.substr(i) : std::string();
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
    std::size_t i = FileName.find_last_of(".\\/:");
    // No extension: Extension is appended, so "C:\a.b\c" with ".txt" becomes "C:\a.b\c.txt".
    if (i == std::string::npos || FileName[i] != '.') return FileName + Extension;
    return FileName.substr(0, i) + Extension;
}

std::string IncludeTrailingBackslash(const std::string& Path) {
    // Only '\' and '/' count as trailing, so "C:" becomes "C:\" and an empty path becomes "\".
    return !Path.empty() && (Path.back() == '\\' || Path.back() == '/') ? Path : Path + '\\';
}

std::string ExcludeTrailingBackslash(const std::string& Path) {
    return !Path.empty() && (Path.back() == '\\' || Path.back() == '/') ? Path.substr(0, Path.size() - 1) : Path;
}

// ---- Dates -----------------------------------------------------------------------

TDateTime FileDateToDateTime(std::uint32_t FileDate) {
    std::uint32_t date = FileDate >> 16;
    std::uint32_t time = FileDate & 0xFFFF;
    // Date word: bits 9-15 hold years since 1980, bits 5-8 the month, bits 0-4 the day. Time word:
    // bits 11-15 hours, bits 5-10 minutes, bits 0-4 seconds halved, so odd seconds never come
    // back.
    return EncodeDate(static_cast<std::uint16_t>(1980 + (date >> 9)), static_cast<std::uint16_t>((date >> 5) & 0x0F),
                      static_cast<std::uint16_t>(date & 0x1F)) +
           EncodeTime(static_cast<std::uint16_t>(time >> 11), static_cast<std::uint16_t>((time >> 5) & 0x3F),
                      static_cast<std::uint16_t>((time & 0x1F) * 2), 0);
}
