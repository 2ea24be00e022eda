// The entry list that TZipArchiver reads from an archive's local headers.
#include "archive/ZipLimits.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "ui/Streams.h"

namespace {

using namespace archive_test;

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
