// The bounds of the archive layer, in one place: how far the entry scan reads, how much
// of an entry's name the list keeps, how much one extraction may write and how much
// free space it leaves. Read by the front-end (ZipArch.cpp, ZipArchScan.cpp) and by the
// unzip library.
#pragma once

#include <cstddef>
#include <cstdint>

// A self-extractor's program part is at least this long; the scan of an ".EXE" archive
// starts behind it.
constexpr std::int64_t ZipSelfExtractorSkip = 14000;

// How many bytes the entry scan searches for a first local header before it gives up.
constexpr long ZipMaxSearchBytes = 60000;

// The longest stored name an entry of the list keeps; a longer one is cut there.
constexpr std::size_t ZipMaxEntryName = 255;

// The most bytes one extraction may write, over all its entries. Each entry is held to
// the size its header declares and charged that size when its writing starts; one
// whose declared size would pass what is left is refused before anything of it is
// written. SITE UNZIP runs on a client's upload, and without a bound one small
// archive could fill the disk.
constexpr unsigned long long ZipMaxExtractBytes = 16ull << 30;

// An extraction stops before an entry would leave the file system it is written to
// with less free space than this: the limit above bounds one extraction, not a client
// who repeats them, and the disk also holds the program's logs and everyone's uploads.
constexpr unsigned long long ZipMinFreeBytes = 512ull << 20;
