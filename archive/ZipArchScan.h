// The entry scan of TZipArchiver, over any stream: the archive's local headers read
// from the front, so that an archive behind a self-extractor's program part is listed
// too. The central directory is read only for the entries that do not carry their sizes
// in their local header (written as a stream). The scan runs on the thread that calls
// it; its stop request may be set from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "archive/ZipArch.h"
#include "ui/Streams.h"

// Appends the entries of the archive in archive to entries, in archive order; the first
// local header is searched for from start on, for at most ZipMaxSearchBytes bytes.
// Returns false when none is found there. A damaged archive raises the stream errors
// "Error reading Zip File" and "Error 2 reading Zip file" to "Error 5 reading Zip file",
// with the entries read before it left in entries; more than ZipMaxCommandEntries entries
// raise too. Once stop is set, the scan raises ZipScanStoppedText before its next read.
bool ScanZipEntries(TStream& archive, std::int64_t start, const std::atomic<bool>& stop, ZipEntryList& entries,
                    std::int64_t& firstHeaderOffset);
