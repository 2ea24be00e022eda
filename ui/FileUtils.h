// The class library's file routines: searches with a record of the entry found, tests
// for files and folders, creation, deletion and renaming, the parts of a file name, and
// the packed DOS date-time of files. Names are Windows paths ('\' between folders, a
// drive letter in front); '/' is taken as a separator too, as the file calls take it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "ui/DateTime.h"

// Attribute bits of TSearchRec::Attr and of FindFirst's Attr argument.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;  // never found: the file system has no volume labels
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// One entry found. Copies carry the entry, never the search itself: a copy's FindHandle
// is invalid, and only the record that FindFirst filled goes on with FindNext.
struct TSearchRec {
    // Packed DOS date-time of the last change in local time: date in the high 16 bits,
    // time in the low 16 bits (unsigned: years from 2044 set the top bit).
    std::uint32_t Time = 0;
    std::int64_t Size = 0;
    int Attr = 0;
    std::string Name;
    int ExcludeAttr = 0;
    win::HANDLE FindHandle = win::INVALID_HANDLE_VALUE;
    win::WIN32_FIND_DATA FindData;

    TSearchRec() = default;
    TSearchRec(const TSearchRec& other);
    TSearchRec& operator=(const TSearchRec& other);
    // Ends a search still open, so an early return cannot leak it.
    ~TSearchRec();
};

// Finds the first entry matching Path (wildcards as in platform/FileSystem.h). Entries
// with faHidden, faSysFile or faDirectory are found only when Attr asks for them; plain
// files always. 0 on success, else the system's error number (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_NO_MORE_FILES from FindNext).
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
// FindFirst on RelativePattern beneath Folder (platform/Beneath.h, FindFirstFileBeneath),
// through Searched, the pattern's folder held open, when given.
int FindFirstBeneath(const win::BeneathFolder& Folder, const std::string& RelativePattern, int Attr,
                     TSearchRec& F, const win::BeneathFolder* Searched = nullptr);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// A file that is no folder.
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Directory);
// The entry's fa* attributes, or -1 when it is absent.
int FileGetAttr(const std::string& FileName);
bool CreateDir(const std::string& Dir);
bool RemoveDir(const std::string& Dir);
bool DeleteFile(const std::string& FileName);
// Never replaces an existing NewName.
bool RenameFile(const std::string& OldName, const std::string& NewName);

// "C:\pub\a.txt": path "C:\pub\", directory "C:\pub", name "a.txt", extension ".txt".
std::string ExtractFilePath(const std::string& FileName);
std::string ExtractFileDir(const std::string& FileName);
std::string ExtractFileName(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);
// The name with its extension replaced by Extension (added when it has none).
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
std::string IncludeTrailingBackslash(const std::string& Path);
std::string ExcludeTrailingBackslash(const std::string& Path);

// The packed DOS date-time as a TDateTime; EConvertError for an impossible date.
TDateTime FileDateToDateTime(std::uint32_t FileDate);
