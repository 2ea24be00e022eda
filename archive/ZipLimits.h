// The bounds of the archive layer, in one place: how far the entry scan reads and in
// what blocks, how much of an entry's name the list keeps, how many entries and bytes
// one command may handle and how much free space it leaves. Read by the front-end
// (ZipArch.cpp, ZipArchScan.cpp) and by the two libraries.
#pragma once

#include <cstddef>
#include <cstdint>

// A self-extractor's program part is at least this long; the scan of an ".EXE" archive
// starts behind it.
constexpr std::int64_t ZipSelfExtractorSkip = 14000;

// How many bytes the entry scan searches for a first local header before it gives up.
constexpr long ZipMaxSearchBytes = 60000;

// The entry scan reads the archive in blocks and looks at the stop request before each.
// After a jump over an entry's data it reads ZipScanFirstBlock bytes, room for the next
// header and its name, so an archive of large entries costs one small read per entry;
// each further block in a row is twice as large, up to ZipScanBlockSize, so a stretch
// without headers (a sparse tail of gigabytes) costs one read per MiB, and a stop
// request waits for one such read at most. One scan holds one block.
constexpr std::size_t ZipScanFirstBlock = 4096;
constexpr std::size_t ZipScanBlockSize = 1 << 20;

// The longest stored name an entry of the list keeps; a longer one is cut there.
constexpr std::size_t ZipMaxEntryName = 255;

// The most bytes one command may take in (ZIP: the sizes of the files it adds) or write
// (UNZIP: the declared sizes of the entries it extracts), over all its files. Each file
// is held to the size it had, or its header declares, when it was admitted; one that
// would pass what is left is refused before anything of it is read or written. SITE ZIP
// and UNZIP run on what clients upload: without a bound one sparse file or one small
// archive would keep the archive worker busy for hours, or fill the disk.
constexpr unsigned long long ZipMaxCommandBytes = 4ull << 30;
// The environment variable that sets another bound, in bytes, for a run that must show
// the bound without moving gigabytes (the end-to-end tests).
constexpr const char* ZipCommandBytesVariable = "VANTOR_ARCHIVE_LIMIT";

// An extraction stops before an entry would leave the file system it is written to
// with less free space than this: the limit above bounds one extraction, not a client
// who repeats them, and the disk also holds the program's logs and everyone's uploads.
constexpr unsigned long long ZipMinFreeBytes = 512ull << 20;

// The most entries one command may handle: an archive that holds more (UNZIP, and the
// entry scan of any archive named), or that would hold more once the files are added
// (ZIP), is refused before anything is written. The byte bound does not see them: a
// 27 MB archive holds 300,000 empty files or chained shortcuts, and SITE UNZIP puts every
// entry into one folder, whose inodes they use up and whose listings they slow down.
constexpr std::size_t ZipMaxCommandEntries = 10000;
