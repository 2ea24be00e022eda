// The entry list that TZipArchiver reads from an archive's local headers.
#include <cstring>
#include <functional>
#include <sstream>

#include "archive/ZipArchScan.h"
#include "archive/ZipLimits.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "ui/Streams.h"

namespace {

using namespace archive_test;

// A stream of size bytes that starts with head and reads as zeros after it, as a sparse
// file does, without holding them. It counts the reads it is asked for and tells
// BeforeRead of each one first.
class SparseStream : public TStream {
public:
    SparseStream(std::string head, std::int64_t size) : m_head(std::move(head)), m_size(size) {}

    std::size_t Read(void* buffer, std::size_t count) override {
        ++reads;
        if (BeforeRead) BeforeRead(reads);
        count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), m_size - m_position));
        auto* out = static_cast<char*>(buffer);
        std::memset(out, 0, count);
        if (m_position < static_cast<std::int64_t>(m_head.size())) {
            const std::size_t from = static_cast<std::size_t>(m_position);
            m_head.copy(out, std::min(count, m_head.size() - from), from);
        }
        m_position += static_cast<std::int64_t>(count);
        return count;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        m_position = offset + (origin == soBeginning ? 0 : origin == soCurrent ? m_position : m_size);
        return m_position;
    }
    std::int64_t Size() override { return m_size; }
    void SetSize(std::int64_t) override {}

    int reads = 0;
    std::function<void(int read)> BeforeRead;

private:
    std::string m_head;
    std::int64_t m_size;
    std::int64_t m_position = 0;
};

class ZipArchScan : public ::testing::Test {
protected:
    void SetUp() override {
        zipper.OnDirUpdate = [this](TObject* sender) {
            EXPECT_EQ(sender, &zipper);
            ++updates;
        };
        WriteFile(dir / "src/one.txt", std::string(1000, 'a'));
        WriteFile(dir / "src/two.txt", std::string(1000, 'b'));
        WriteFile(dir / "src/three.txt", "3");
        CommandResult made = Shell(dir / "src", "zip -q -0 -X ../plain.zip one.txt two.txt three.txt");
        ASSERT_EQ(made.status, 0) << made.output;
        plain = ReadFile(dir / "plain.zip");
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < zipper.Count(); ++i) names.push_back(zipper.DirEntry(i).FileName);
        return names;
    }

    TempDir dir;
    Recorder recorder;
    TZipArchiver zipper{nullptr};
    std::string plain;
    int updates = 0;
};

TEST_F(ZipArchScan, APlainArchiveListsItsEntriesInOrder) {
    zipper.SetZipFilename(dir.Windows("plain.zip"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));
    const ZipDirEntry& one = zipper.DirEntry(0);
    EXPECT_EQ(one.CompressionMethod, 0);
    EXPECT_EQ(one.CompressedSize, 1000u);
    EXPECT_EQ(one.UncompressedSize, 1000u);
    EXPECT_EQ(one.FileNameLength, 7);
    EXPECT_NE(one.CRC32, 0u);
    EXPECT_EQ(zipper.FirstHeaderOffset(), 0);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(recorder.shown.empty());
}

TEST_F(ZipArchScan, ASelfExtractorIsSearchedFromByte14000) {
    // A header in the program part is skipped; the archive starts behind a stray 'P'.
    std::string program(15000, 'x');
    program.replace(100, plain.size(), plain);
    program[14999] = 'P';
    WriteFile(dir / "setup.exe", program + plain);
    zipper.SetZipFilename(dir.Windows("setup.exe"));
    EXPECT_EQ(zipper.FirstHeaderOffset(), 15000);
    EXPECT_EQ(zipper.Count(), 3);
}

TEST_F(ZipArchScan, NoSignatureIn100000BytesFindsNothing) {
    zipper.SetZipFilename(dir.Windows("plain.zip"));
    WriteFile(dir / "noise.zip", std::string(40000, 'P') + std::string(60000, 'K'));
    zipper.SetZipFilename(dir.Windows("noise.zip"));
    EXPECT_EQ(recorder.shown, (std::vector<std::string>{"No valid zip entries found"}));
    EXPECT_EQ(zipper.Count(), 0);
    EXPECT_EQ(updates, 2);

    // Past 60000 bytes even a sound header is not looked for.
    WriteFile(dir / "late.zip", std::string(60001, 'x') + plain);
    zipper.SetZipFilename(dir.Windows("late.zip"));
    EXPECT_EQ(zipper.Count(), 0);
    EXPECT_EQ(recorder.shown.size(), 2u);
}

TEST_F(ZipArchScan, AnArchiveCutShortRaisesWithTheEntriesBefore) {
    std::size_t second = plain.find("PK\x03\x04", 4);
    ASSERT_NE(second, std::string::npos);
    WriteFile(dir / "cut.zip", plain.substr(0, second + 30 + 7 + 500));
    try {
        zipper.SetZipFilename(dir.Windows("cut.zip"));
        FAIL() << "no error raised";
    } catch (const EStreamError& error) {
        EXPECT_EQ(error.Message(), "Error 3 reading Zip file");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"one.txt"}));
    EXPECT_EQ(updates, 1);

    // Cut inside the second header itself: the name cannot be read.
    WriteFile(dir / "cut2.zip", plain.substr(0, second + 30 + 3));
    try {
        zipper.SetZipFilename(dir.Windows("cut2.zip"));
        FAIL() << "no error raised";
    } catch (const EStreamError& error) {
        EXPECT_EQ(error.Message(), "Error 2 reading Zip file");
    }
    // Cut right after the first entry: no signature to read.
    WriteFile(dir / "cut3.zip", plain.substr(0, second) + std::string(30, '\0'));
    try {
        zipper.SetZipFilename(dir.Windows("cut3.zip"));
        FAIL() << "no error raised";
    } catch (const EStreamError& error) {
        EXPECT_EQ(error.Message(), "Error reading Zip File");
    }
}

// Nothing there, or a folder: no file, so no entries, quietly.
TEST_F(ZipArchScan, ANameOfNoFileEmptiesTheList) {
    for (const char* name : {"none.zip", "src"}) {
        SCOPED_TRACE(name);
        updates = 0;
        zipper.SetZipFilename(dir.Windows("plain.zip"));
        ASSERT_EQ(zipper.Count(), 3);
        EXPECT_NO_THROW(zipper.SetZipFilename(dir.Windows(name)));
        EXPECT_EQ(zipper.Count(), 0);
        EXPECT_EQ(updates, 2);
        EXPECT_TRUE(recorder.shown.empty());
    }
}

TEST_F(ZipArchScan, TheFirstHeaderOffsetGoesWithTheList) {
    WriteFile(dir / "setup.exe", std::string(15000, 'x') + plain);
    WriteFile(dir / "noise.zip", std::string(1000, 'x'));
    for (const char* next : {"none.zip", "noise.zip"}) {
        SCOPED_TRACE(next);
        zipper.SetZipFilename(dir.Windows("setup.exe"));
        ASSERT_EQ(zipper.FirstHeaderOffset(), 15000);
        zipper.SetZipFilename(dir.Windows(next));
        EXPECT_EQ(zipper.Count(), 0);
        EXPECT_EQ(zipper.FirstHeaderOffset(), 0);
    }
}

TEST_F(ZipArchScan, LongNamesAreCutAndTheScanGoesOn) {
    const std::string longName(300, 'n');
    WriteFile(dir / "make.py",
              "import zipfile\n"
              "z = zipfile.ZipFile('long.zip', 'w')\n"
              "z.writestr('" + longName + "', 'x')\n"
              "z.writestr('after.txt', 'y')\n"
              "z.close()\n");
    ASSERT_EQ(Shell(dir.Path(), "python3 make.py").status, 0);
    zipper.SetZipFilename(dir.Windows("long.zip"));
    EXPECT_EQ(Names(), (std::vector<std::string>{longName.substr(0, 255), "after.txt"}));
    EXPECT_EQ(zipper.DirEntry(0).FileNameLength, 300);
}

// The archive is read as the account files are, denying others the right to write it:
// while another handle of the program writes it (an upload), the scan cannot open it.
TEST_F(ZipArchScan, AnArchiveBeingWrittenIsNotRead) {
    struct Case {
        const char* label;
        unsigned holderMode;
        bool read;
    } cases[] = {
        {"a writer that shares everything", fmOpenWrite | fmShareDenyNone, false},
        {"a writer that shares nothing", fmOpenReadWrite | fmShareExclusive, false},
        {"a reader that lets others read", fmOpenRead | fmShareDenyWrite, true},
        {"a reader that shares everything", fmOpenRead | fmShareDenyNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zipper.SetZipFilename("");
        TFileStream holder(dir.Windows("plain.zip"), c.holderMode);
        if (c.read) {
            zipper.SetZipFilename(dir.Windows("plain.zip"));
            EXPECT_EQ(zipper.Count(), 3);
        } else {
            EXPECT_THROW(zipper.SetZipFilename(dir.Windows("plain.zip")), EFOpenError);
            EXPECT_EQ(zipper.Count(), 0);
        }
    }
    // The scan's own handle is gone once it is over.
    EXPECT_NO_THROW(TFileStream(dir.Windows("plain.zip"), fmOpenWrite | fmShareExclusive));
}

// An archive of more entries than one command may handle is refused by its scan, which
// lists no further; one of exactly that many is listed whole.
TEST_F(ZipArchScan, TheListStopsAtTheEntryBound) {
    ASSERT_EQ(MakeManyEntries(dir.Path(), "full.zip", ZipMaxCommandEntries).status, 0);
    ASSERT_EQ(MakeManyEntries(dir.Path(), "over.zip", ZipMaxCommandEntries + 1).status, 0);
    zipper.SetZipFilename(dir.Windows("full.zip"));
    EXPECT_EQ(static_cast<std::size_t>(zipper.Count()), ZipMaxCommandEntries);
    try {
        zipper.SetZipFilename(dir.Windows("over.zip"));
        FAIL() << "no error raised";
    } catch (const EStreamError& error) {
        EXPECT_EQ(error.Message(),
                  "Error - more than " + std::to_string(ZipMaxCommandEntries) + " entries in the zip file");
    }
    EXPECT_EQ(static_cast<std::size_t>(zipper.Count()), ZipMaxCommandEntries);
    EXPECT_EQ(updates, 2);
}

// The message of the stream error that scan raises; empty when it raises none.
std::string StreamErrorOf(const std::function<void()>& scan) {
    try {
        scan();
    } catch (const EStreamError& error) {
        return error.Message();
    }
    return std::string();
}

// What the central directory says of each entry, as Python's zipfile reads it: name,
// CRC, compressed and uncompressed size.
std::vector<ZipDirEntry> CentralListing(const std::string& archive) {
    CommandResult listing = Shell("/", "python3 -c \"import sys, zipfile\n"
                                       "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                       "    print(i.CRC, i.compress_size, i.file_size, i.filename)\" '" + archive + "'");
    EXPECT_EQ(listing.status, 0) << listing.output;
    std::vector<ZipDirEntry> entries;
    std::istringstream lines(listing.output);
    for (ZipDirEntry entry; lines >> entry.CRC32 >> entry.CompressedSize >> entry.UncompressedSize;) {
        lines.get();
        std::getline(lines, entry.FileName);
        entries.push_back(entry);
    }
    return entries;
}

// Entries that carry their sizes after their data are listed whole, with the sizes and
// CRC of the central directory, and the scan goes on behind each; a stored archive inside
// one (bytes with local headers of their own) is passed over as data.
TEST_F(ZipArchScan, ArchivesWrittenAsAStreamListEveryEntryWithItsSizes) {
    for (const StreamedArchive& archive : MakeStreamedArchives(dir / "streamed")) {
        SCOPED_TRACE(archive.writer);
        ASSERT_NO_THROW(zipper.SetZipFilename(win::ToWindowsPath(archive.path)));
        const std::vector<ZipDirEntry> expected = CentralListing(archive.path);
        ASSERT_EQ(zipper.Count(), static_cast<int>(expected.size()));
        ASSERT_EQ(expected.size(), archive.entries.size());
        for (int i = 0; i < zipper.Count(); ++i) {
            const ZipDirEntry& entry = zipper.DirEntry(i);
            EXPECT_EQ(entry.FileName, expected[i].FileName);
            EXPECT_EQ(entry.CRC32, expected[i].CRC32) << entry.FileName;
            EXPECT_EQ(entry.CompressedSize, expected[i].CompressedSize) << entry.FileName;
            EXPECT_EQ(entry.UncompressedSize, archive.entries[i].second.size()) << entry.FileName;
        }
    }
    EXPECT_TRUE(recorder.shown.empty());
}

// Where the central directory of an archive written as a stream has its sizes in zip64
// fields (with a zip64 end record), and where the archive lies behind a self-extractor's
// program whose offsets count from the archive, the entries get the sizes that belong
// to them, and the scan finds the next header behind each.
TEST_F(ZipArchScan, TheCentralDirectorysSizesAreFoundInEveryForm) {
    WriteFile(dir / "forge.py",
              "import struct, sys, zlib\n"
              "zip64 = sys.argv[2] == 'zip64'\n"
              "out = bytearray(b'x' * (0 if zip64 else 15000)); lead = len(out); central = bytearray()\n"
              "for name, data in ((b'first.bin', bytes(range(256)) * 40), (b'second.txt', b'second')):\n"
              "    c = zlib.compressobj(9, zlib.DEFLATED, -15); body = c.compress(data) + c.flush()\n"
              "    crc = zlib.crc32(data); offset = len(out) - lead\n"
              "    out += struct.pack('<IHHHHHIIIHH', 0x04034B50, 45, 8, 8, 0, 0x21, 0, 0, 0, len(name), 0) + name + body\n"
              "    out += struct.pack('<IIQQ' if zip64 else '<IIII', 0x08074B50, crc, len(body), len(data))\n"
              "    extra = struct.pack('<HHQQQ', 1, 24, len(data), len(body), offset) if zip64 else b''\n"
              "    sizes = (0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) if zip64 else (len(body), len(data), offset)\n"
              "    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 45, 45, 8, 8, 0, 0x21, crc, sizes[0], sizes[1],\n"
              "                           len(name), len(extra), 0, 0, 0, 0, sizes[2]) + name + extra\n"
              "start = len(out) - lead; out += central\n"
              "if zip64:\n"
              "    record = len(out)\n"
              "    out += struct.pack('<IQHHIIQQQQ', 0x06064B50, 44, 45, 45, 0, 0, 2, 2, len(central), start)\n"
              "    out += struct.pack('<IIQI', 0x07064B50, 0, record, 1)\n"
              "    out += struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)\n"
              "else:\n"
              "    out += struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 2, 2, len(central), start, 0)\n"
              "open(sys.argv[1], 'wb').write(out)\n");
    for (const char* archive : {"zip64.zip", "setup.exe"}) {
        SCOPED_TRACE(archive);
        CommandResult made = Shell(dir.Path(), std::string("python3 forge.py ") + archive +
                                                   (archive == std::string("zip64.zip") ? " zip64" : " plain"));
        ASSERT_EQ(made.status, 0) << made.output;
        zipper.SetZipFilename(dir.Windows(archive));
        ASSERT_EQ(Names(), (std::vector<std::string>{"first.bin", "second.txt"}));
        EXPECT_EQ(zipper.DirEntry(0).UncompressedSize, 10240u);
        EXPECT_EQ(zipper.DirEntry(1).UncompressedSize, 6u);
        EXPECT_GT(zipper.DirEntry(0).CompressedSize, 0u);
    }
}

// A sparse "archive" (a small entry, then gigabytes of nothing) is read in blocks of a
// mebibyte: the scan ends in about one read per mebibyte, with the error it has always
// given for a file that ends without a next header.
TEST_F(ZipArchScan, ASparseTailIsReadInBlocks) {
    SparseStream archive(plain.substr(0, plain.find("PK\x03\x04", 4)), 2000000001);
    std::atomic<bool> stop{false};
    ZipEntryList entries;
    std::int64_t firstHeader = -1;
    EXPECT_EQ(StreamErrorOf([&] { ScanZipEntries(archive, 0, stop, entries, firstHeader); }),
              "Error reading Zip File");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->FileName, "one.txt");
    EXPECT_EQ(firstHeader, 0);
    EXPECT_LE(archive.reads, 2000000001 / static_cast<std::int64_t>(ZipScanBlockSize) + 16);
}

// A stop request from another thread ends a scan under way before its next read.
TEST_F(ZipArchScan, AStopRequestEndsAScanUnderWay) {
    SparseStream archive(plain.substr(0, plain.find("PK\x03\x04", 4)), 2000000001);
    std::atomic<bool> stop{false};
    StopFromAnotherThread stopper([&] { stop = true; });
    const int stopAtRead = 20;
    archive.BeforeRead = [&](int read) {
        if (read == stopAtRead) stopper.Reached();
    };
    ZipEntryList entries;
    std::int64_t firstHeader = -1;
    EXPECT_EQ(StreamErrorOf([&] { ScanZipEntries(archive, 0, stop, entries, firstHeader); }), ZipScanStoppedText);
    stopper.Join();
    EXPECT_TRUE(stopper.WasReached());
    EXPECT_EQ(archive.reads, stopAtRead);
    EXPECT_EQ(entries.size(), 1u);
}

// The component's request holds for every scan until it is withdrawn.
TEST_F(ZipArchScan, TheComponentsStopRequestHoldsUntilWithdrawn) {
    zipper.RequestStop();
    for (int scan = 0; scan < 2; ++scan) {
        EXPECT_EQ(StreamErrorOf([&] { zipper.SetZipFilename(dir.Windows("plain.zip")); }), ZipScanStoppedText);
        EXPECT_EQ(zipper.Count(), 0);
    }
    zipper.WithdrawStopRequest();
    zipper.SetZipFilename(dir.Windows("plain.zip"));
    EXPECT_EQ(zipper.Count(), 3);
    EXPECT_EQ(updates, 3);
}

TEST_F(ZipArchScan, NothingIsReadWhileDesigning) {
    struct Designed : TZipArchiver {
        Designed() : TZipArchiver(nullptr) { SetComponentState(csDesigning); }
    } designed;
    int designUpdates = 0;
    designed.OnDirUpdate = [&](TObject*) { ++designUpdates; };
    designed.SetZipFilename(dir.Windows("plain.zip"));
    EXPECT_EQ(designed.Count(), 0);
    EXPECT_EQ(designUpdates, 0);
}

}  // namespace
