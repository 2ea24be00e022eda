// What crosses the boundary between the archive front-end (TZipArchiver) and its two
// run-time libraries, the zip library (libzipdll.so, "ZIPDLL.DLL" to the front-end) and
// the unzip library (libunzdll.so, "UNZDLL.DLL"). Both sides include this header and
// nothing else of each other.
//
// A parameter block is a row of cells in a fixed order. A cell is as wide as a pointer
// (32 bits on a 32-bit build, 64 on a 64-bit one), so that one cell holds a number, a
// flag (true = -1, false = 0) or the address of a zero-terminated text, on either build.
// Cells marked "reserved" are filled by the front-end with fixed values and read by no
// library; cells marked "left" are not written at all.
//
// A library returns the number of files it added, extracted or tested; 0 when it did
// nothing. Everything else it has to say goes through the callback: progress, and
// messages with one of the error codes below. No exception and no crash path of a
// library ever crosses this boundary.
#pragma once

#include <cstddef>
#include <cstdint>

using ZipCell = std::intptr_t;

constexpr ZipCell ZipTrue = -1;
constexpr ZipCell ZipFalse = 0;

// Cell 2 of both blocks: the layout's version, checked by the libraries.
constexpr ZipCell ZipBlockVersion = 140;
// The cell right before the file patterns, checked too: a block that does not
// carry it here was laid out for another cell width or another order.
constexpr ZipCell ZipBlockSeal = 7;

// Room in the blocks and sizes of the text buffers, terminator included. The front-end
// refuses more, the libraries never read past them.
constexpr std::size_t ZipMaxSpecs = 4097;
constexpr std::size_t ZipNameBufferSize = 256;
constexpr std::size_t ZipPasswordBufferSize = 81;

// A path in a block (the archive, the base folder, a file pattern) that begins with
// "/proc/self/fd/N" names the folder that the caller holds open as its descriptor N, and
// the rest of the path lies beneath that folder: the library starts from that very folder
// (the one the caller decided on, whatever its path has become since) and resolves the rest
// beneath it with the kernel's confinement. The text is also a true path of this process to
// that folder. The caller keeps the descriptor open until the call returns.
constexpr const char* ZipHeldFolderPrefix = "/proc/self/fd/";

// Handed to "ZipDllExec".
struct ZipParams {
    ZipCell Handle;         //  0 owner window handle
    ZipCell Caller;         //  1 caller reference, handed back in the callback record
    ZipCell Version;        //  2 ZipBlockVersion
    ZipCell Callback;       //  3 address of the ZipCallbackProc
    ZipCell Trace;          //  4
    ZipCell Password;       //  5 address of the password (ZipPasswordBufferSize)
    ZipCell Left6;          //  6 left
    ZipCell Encrypt;        //  7 encrypt added files with the password
    ZipCell HiddenFiles;    //  8 wildcards and recursion take hidden files too
    ZipCell Reserved9;      //  9 0
    ZipCell Reserved10;     // 10 0
    ZipCell Reserved11;     // 11 true
    ZipCell Reserved12;     // 12 0
    ZipCell Verbose;        // 13 a message per file
    ZipCell Reserved14;     // 14 true
    ZipCell Level;          // 15 compression level 0-9
    ZipCell Reserved16;     // 16 0
    ZipCell Reserved17;     // 17 0
    ZipCell JunkDirNames;   // 18 store file names without their folders
    ZipCell Recurse;        // 19 folders and wildcards reach into subfolders
    ZipCell Reserved20;     // 20 true
    ZipCell ForceDOS;       // 21 store names in upper case, folders and all
    ZipCell Move;           // 22 delete each source file once the archive holds it
    ZipCell Reserved23;     // 23 0
    ZipCell Update;         // 24 add new files, replace entries older than their file
    ZipCell Freshen;        // 25 only replace entries older than their file
    ZipCell Reserved26;     // 26 0
    ZipCell ZipTime;        // 27 give the archive the time of its newest entry
    ZipCell Left28;         // 28 left
    ZipCell Left29;         // 29 left
    ZipCell SpecCount;      // 30 number of file patterns
    ZipCell ZipFileName;    // 31 address of the archive's path (ZipNameBufferSize)
    ZipCell Seal;           // 32 ZipBlockSeal
    ZipCell Specs[ZipMaxSpecs];  // 33 on: addresses of the paths or wildcards to add
};

// Handed to "UnzDllExec".
struct UnzipParams {
    ZipCell Handle;         //  0 owner window handle
    ZipCell Caller;         //  1 caller reference
    ZipCell Version;        //  2 ZipBlockVersion
    ZipCell Callback;       //  3 address of the ZipCallbackProc
    ZipCell Trace;          //  4
    ZipCell BaseDir;        //  5 address of the folder to extract into (ZipNameBufferSize);
                            //    extraction never relies on the process's current folder
    ZipCell Password;       //  6 address of the password (ZipPasswordBufferSize)
    ZipCell Test;           //  7 test the entries, write nothing
    ZipCell Reserved8;      //  8 0
    ZipCell Reserved9;      //  9 0
    ZipCell Reserved10;     // 10 true
    ZipCell Verbose;        // 11 a message per file
    ZipCell Update;         // 12 extract new files, replace files older than their entry
    ZipCell Freshen;        // 13 only replace files older than their entry
    ZipCell DirNames;       // 14 recreate the entries' folders below the base folder
    ZipCell OverWrite;      // 15 replace existing files
    ZipCell SpecCount;      // 16 number of entry file patterns (0 = every entry)
    ZipCell ZipFileName;    // 17 address of the archive's path (ZipNameBufferSize)
    ZipCell Seal;           // 18 ZipBlockSeal
    ZipCell Specs[ZipMaxSpecs];  // 19 on: addresses of entry names or wildcards
};

static_assert(offsetof(ZipParams, Seal) == 32 * sizeof(ZipCell), "zip block out of order");
static_assert(offsetof(ZipParams, Specs) == 33 * sizeof(ZipCell), "zip block out of order");
static_assert(offsetof(UnzipParams, Seal) == 18 * sizeof(ZipCell), "unzip block out of order");
static_assert(offsetof(UnzipParams, Specs) == 19 * sizeof(ZipCell), "unzip block out of order");

// The record whose address a library hands to the callback. On a 32-bit build the
// fields sit at the byte offsets 0, 4, 16, 20, 24 and 28; on a 64-bit build the two
// leading cells and the two reserved ones are 8 bytes wide and the rest moves along.
constexpr std::size_t ZipMessageBufferSize = 512;

struct ZipCallbackInfo {
    ZipCell Handle;              // the block's cell 0
    ZipCell Caller;              // the block's cell 1
    ZipCell Reserved2;
    ZipCell Reserved3;
    std::int32_t ActionCode;     // ZipAction
    std::int32_t ErrorCode;      // ZipError, with ZipActionMessage
    std::int32_t FileSize;       // with ZipActionNewFile; capped at INT32_MAX
    char Message[ZipMessageBufferSize];  // zero-terminated; a file name or a message
};

static_assert(offsetof(ZipCallbackInfo, ActionCode) == 4 * sizeof(ZipCell), "callback record out of order");
static_assert(offsetof(ZipCallbackInfo, Message) == 4 * sizeof(ZipCell) + 12, "callback record out of order");

enum ZipAction : std::int32_t {
    ZipActionNewFile = 1,     // Message = the entry's name, FileSize = its size
    ZipActionProgress = 2,    // another block of the current file is done
    ZipActionEndOfBatch = 3,  // the operation is over
    ZipActionMessage = 4,     // Message = text, ErrorCode = ZipError
};

enum ZipError : std::int32_t {
    ZipErrNone = 0,           // information (verbose and trace messages)
    ZipErrParams = 1,         // the block itself is unusable
    ZipErrOpenArchive = 2,    // the archive cannot be opened, read or created
    ZipErrBadArchive = 3,     // the archive or one of its entries is damaged
    ZipErrReadFile = 4,       // a file to add cannot be read
    ZipErrWriteFile = 5,      // a file cannot be written or replaced
    ZipErrNoMatch = 6,        // a file pattern matched nothing
    ZipErrPassword = 7,       // password missing or wrong for an encrypted entry
    ZipErrUnsafeName = 8,     // an entry name that would leave the base folder
    ZipErrSkipped = 9,        // a file or entry left alone on purpose
    ZipErrBaseDir = 10,       // no base folder to extract into
    ZipErrCancelled = 11,     // the callback asked to stop
    ZipErrInternal = 12,      // anything unforeseen inside the library
};

// The callback answers -1 to ask the library to stop, 0 to go on.
using ZipCallbackProc = std::int32_t (*)(ZipCallbackInfo* info);

using ZipDllExecProc = std::int32_t (*)(ZipParams* params);
using UnzDllExecProc = std::int32_t (*)(UnzipParams* params);
using ZipDllVersionProc = std::int32_t (*)();
