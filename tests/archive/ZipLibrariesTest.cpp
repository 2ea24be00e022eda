// The real zip and unzip libraries, loaded by TZipArchiver from the build root, checked
// against Debian's zip and unzip and against hostile archives made with Python.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "archive/ZipLimits.h"
#include "platform/FileSystem.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

using namespace archive_test;

// Writes archive in folder from a Python list of (name, data, method, declared size)
// tuples. The zip is laid out by hand so that the size in its headers can lie; a
// declared size from 4 GiB up goes into a zip64 field, as a real one would.
CommandResult MakeForgedZip(const std::string& folder, const std::string& archive, const std::string& entries) {
    // The script writes each entry's local record, keeping its offset for the central copy, then
    // appends the central records and the end record that points at them. The CRC is computed from
    // the real data while the size field takes the declared value, so the headers can claim less
    // or more than the body holds. Method 8 bodies are raw deflate (negative window bits); a
    // declared size of 0xFFFFFFFF or more puts 0xFFFFFFFF into both 32-bit fields and the declared
    // and compressed sizes into an extra field.
    WriteFile(folder + "/forge.py",
              "import struct, zlib\n"
              "out = bytearray(); central = bytearray()\n"
              "entries = " + entries + "\n"
              "for name, data, method, declared in entries:\n"
              "    n = name.encode()\n"
              "    body = data\n"
              "    if method == 8:\n"
              "        c = zlib.compressobj(9, zlib.DEFLATED, -15)\n"
              "        body = c.compress(data) + c.flush()\n"
              "    big = declared >= 0xFFFFFFFF\n"
              "    size32 = 0xFFFFFFFF if big else declared\n"
              "    comp32 = 0xFFFFFFFF if big else len(body)\n"
              "    extra = struct.pack('<HHQQ', 1, 16, declared, len(body)) if big else b''\n"
              "    crc = zlib.crc32(data)\n"
              "    offset = len(out)\n"
              "    out += struct.pack('<IHHHHHIIIHH', 0x04034B50, 45, 0, method, 0, 0x21, crc, comp32, size32,\n"
              "                       len(n), len(extra)) + n + extra + body\n"
              "    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 45, 45, 0, method, 0, 0x21, crc, comp32,\n"
              "                           size32, len(n), len(extra), 0, 0, 0, 0, offset) + n + extra\n"
              "start = len(out)\n"
              "out += central + struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(entries), len(entries), len(central),\n"
              "                             start, 0)\n"
              "open('" + archive + "', 'wb').write(out)\n");
    // Runs the script in folder; the archive name is relative, so the archive lands in folder, and
    // the caller checks the status before using it.
    return Shell(folder, "python3 forge.py");
}

// Every file below folder, hidden ones too, by path relative to it.
std::set<std::string> FilesBelow(const std::string& folder) {
    // Folders are entries too, since recursive_directory_iterator lists them, so comparing with a
    // set of file names also proves that no extra folder was made.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

class ZipLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VANTOR_HOME", VANTOR_BUILD_ROOT, 1);
        // The recorder gathers the component's message texts and codes for each test.
        recorder.Listen(zipper);
    }

    // Adds specs (POSIX paths) to archive (a POSIX path) through the component.
    void Zip(const std::string& archive, const std::vector<std::string>& specs, const AddOpts& options = {},
             int level = 9, const std::string& password = "") {
        // Archive and specs are converted to Windows paths, the form the component takes; options,
        // level and password are set on every call so that nothing carries over from the previous
        // one.
        zipper.SetZipFilename(win::ToWindowsPath(archive));
        zipper.SetAddOptions(options);
        zipper.SetAddCompLevel(level);
        zipper.SetPassword(password);
        for (const std::string& fileSpec : specs) zipper.FSpecArgs()->Add(win::ToWindowsPath(fileSpec));
        zipper.AddFiles();
    }

    void Unzip(const std::string& archive, const std::string& baseDir, const ExtrOpts& options,
               const std::string& password = "", const std::vector<std::string>& specs = {}) {
        zipper.SetZipFilename(win::ToWindowsPath(archive));
        zipper.SetExtrBaseDir(win::ToWindowsPath(baseDir));
        zipper.SetExtrOptions(options);
        zipper.SetPassword(password);
        // Here specs are entry names inside the archive and are added unconverted.
        for (const std::string& fileSpec : specs) zipper.FSpecArgs()->Add(fileSpec);
        zipper.ExtractFiles();
    }

    std::set<std::string> Listing(const std::string& archive) {
        // Lists the entry names, one per line, with Debian's unzip run in dir, so a relative
        // archive name is taken relative to dir.
        CommandResult listing = Shell(dir.Path(), "unzip -Z1 '" + archive + "'");
        std::set<std::string> names;
        std::size_t start = 0;
        // Splits on newlines; empty pieces are skipped, so a trailing newline adds no empty name.
        while (start < listing.output.size()) {
            std::size_t end = listing.output.find('\n', start);
            if (end == std::string::npos) end = listing.output.size();
            if (end > start) names.insert(listing.output.substr(start, end - start));
            start = end + 1;
        }
        return names;
    }

    TempDir dir;
    Recorder recorder;
    TZipArchiver zipper{nullptr};
};

// One way of writing: compression level, add options, and the password ("" for none).
struct WriteCase {
    const char* label;
    int level;
    AddOpts options;
    const char* password;
};

TEST_F(ZipLibraries, ArchivesWeWritePassUnzipAndGiveBackEveryByte) {
    const WriteCase cases[] = {
        {"stored", 0, {}, ""},
        {"deflated", 9, {}, ""},
        {"folders", 6, {AddDirNames, AddRecurseDirs}, ""},
        {"password", 9, {AddEncrypt}, "s3cret pass"},
    };
    // Four files: a large one, one with a CR-LF pair, an empty one, and one in a subfolder.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"src/a.bin", Pattern(300000, 1)}, {"src/b.txt", "small text\r\n"}, {"src/empty.txt", ""},
        {"src/sub/c.bin", Pattern(70000, 2)}};
    for (const auto& [name, bytes] : files) WriteFile(dir / name, bytes);

    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = dir / (std::string(c.label) + ".zip");
        // The folder case zips the whole src folder recursively with folder names; the others name
        // files and a wildcard, so their entries are bare file names.
        const bool folders = c.options.count(AddDirNames) != 0;
        std::vector<std::string> specs;
        if (folders) {
            specs = {dir / "src"};
        } else {
            specs = {dir / "src/a.bin", dir / "src/*.txt", dir / "src/sub/c.bin"};
        }
        Zip(archive, specs, c.options, c.level, c.password);
        // Four files are written in each case; the folder case counts six, two more than its
        // files.
        EXPECT_EQ(zipper.ResultCount(), folders ? 6 : 4) << recorder.AllMessages();

        // The password, when set, is handed to Debian's unzip in quotes, since it may hold a
        // space.
        const std::string password = *c.password ? std::string(" -P '") + c.password + "'" : "";
        CommandResult test = Shell(dir.Path(), "unzip -t" + password + " '" + archive + "'");
        EXPECT_EQ(test.status, 0) << test.output;
        for (const auto& [name, bytes] : files) {
            // With folder names, the entry is the absolute path without its leading slash;
            // otherwise it is the file name alone.
            std::string entry = folders ? (dir / name).substr(1) : fs::path(name).filename().string();
            CommandResult content = Shell(dir.Path(), "unzip -p" + password + " '" + archive + "' '" + entry + "'");
            EXPECT_TRUE(SameBytes(content.output, bytes)) << entry;
        }
        // The component lists what it wrote.
        EXPECT_EQ(zipper.Count(), folders ? 6 : 4);
    }
}

// One archive made by Debian's zip: its options, the password to extract with, the extract
// options, and whether folders are kept on extraction.
struct ForeignCase {
    const char* label;
    const char* zipOptions;
    const char* password;
    ExtrOpts options;
    bool keepsFolders;
};

TEST_F(ZipLibraries, ArchivesOfDebianZipExtractByteForByte) {
    const ForeignCase cases[] = {
        {"stored", "-0", "", {ExtrOverWrite}, false},
        {"deflated", "-9", "", {ExtrOverWrite}, false},
        {"folders", "-r", "", {ExtrOverWrite, ExtrDirNames}, true},
        {"folders flattened", "-r", "", {ExtrOverWrite}, false},
        {"password", "-P 'pa ss'", "pa ss", {ExtrOverWrite}, false},
    };
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.bin", Pattern(250000, 3)}, {"t.txt", "line\n"}, {"e.txt", ""}, {"deep/er/d.bin", Pattern(5000, 4)}};
    for (const auto& [name, bytes] : files) WriteFile(dir / ("src/" + name), bytes);

    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = dir / (std::string(c.label) + ".zip");
        // "-r" archives are made from ".", so their paths are relative to src; the others name the
        // four files, and -j below drops their folders.
        const std::string names = c.keepsFolders || std::string(c.zipOptions) == "-r" ? "." : "a.bin t.txt e.txt deep/er/d.bin";
        CommandResult made = Shell(dir / "src", std::string("zip -q ") + c.zipOptions + (std::string(c.zipOptions) == "-r" ? "" : " -j") +
                                                  " '" + archive + "' " + names);
        ASSERT_EQ(made.status, 0) << made.output;
        const std::string out = dir / (std::string("out-") + c.label);
        fs::create_directories(out);

        // All four files must come out byte for byte: kept folders reproduce deep/er/d.bin, while
        // flattening puts every file straight into out.
        Unzip(archive, out, c.options, c.password);
        EXPECT_EQ(zipper.ResultCount(), 4) << recorder.AllMessages();
        for (const auto& [name, bytes] : files) {
            std::string target = out + "/" + (c.keepsFolders ? name : fs::path(name).filename().string());
            EXPECT_TRUE(SameBytes(ReadFile(target), bytes)) << target;
        }
    }
}

// Archives written as a stream are extracted whole, each file byte for byte, the
// empty one included.
TEST_F(ZipLibraries, ArchivesWrittenAsAStreamExtractByteForByte) {
    int run = 0;
    // Each streamed archive gets its own output folder, numbered by run.
    for (const StreamedArchive& archive : MakeStreamedArchives(dir / "streamed")) {
        SCOPED_TRACE(archive.writer);
        const std::string out = dir / ("out" + std::to_string(run++));
        fs::create_directories(out);
        // Cleared for each archive, since a streamed archive must extract without a single
        // message.
        recorder.messages.clear();
        Unzip(archive.path, out, {ExtrOverWrite});
        EXPECT_EQ(zipper.Count(), static_cast<int>(archive.entries.size()));
        EXPECT_EQ(zipper.ResultCount(), static_cast<int>(archive.entries.size())) << recorder.AllMessages();
        EXPECT_TRUE(recorder.messages.empty()) << recorder.AllMessages();
        std::set<std::string> names;
        for (const auto& [name, bytes] : archive.entries) {
            names.insert(name);
            EXPECT_TRUE(SameBytes(ReadFile(out + "/" + name), bytes)) << name;
        }
        // The folder holds exactly the entries, no other file or folder.
        EXPECT_EQ(FilesBelow(out), names);
    }
}

// A stop request from another thread ends an extraction at the library's next callback:
// the file under way is not put in place and nothing of it stays behind. Once the
// request is withdrawn, the same extraction goes through.
TEST_F(ZipLibraries, AStopRequestFromAnotherThreadEndsAnExtraction) {
    // 4 << 20 is 4 MiB, stored with -0, so the library has progress to report while this one entry
    // is being written.
    WriteFile(dir / "src/large.bin", Pattern(4 << 20, 21));
    ASSERT_EQ(Shell(dir / "src", "zip -q -0 ../large.zip large.bin").status, 0);
    fs::create_directories(dir / "out");
    // The stopper's action is RequestStop; the progress event below calls Reached on each update,
    // and the request comes from the stopper's thread.
    StopFromAnotherThread stopper([this] { zipper.RequestStop(); });
    zipper.OnProgress = [&](TObject*, ProgressType type, const std::string&, int) {
        if (type == ProgressUpdate) stopper.Reached();
    };
    Unzip(dir / "large.zip", dir / "out", {ExtrOverWrite});
    // Joined before the checks, so the request has certainly been made.
    stopper.Join();
    EXPECT_TRUE(stopper.WasReached());
    EXPECT_EQ(zipper.ResultCount(), 0);
    EXPECT_TRUE(recorder.HasCode(ZipErrCancelled)) << recorder.AllMessages();
    // Nothing is left in out: neither the partly written file nor a temporary one.
    EXPECT_TRUE(FilesBelow(dir / "out").empty());

    // Once withdrawn, the request no longer holds, and the same extraction completes.
    zipper.WithdrawStopRequest();
    Unzip(dir / "large.zip", dir / "out", {ExtrOverWrite});
    EXPECT_EQ(zipper.ResultCount(), 1) << recorder.AllMessages();
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/large.bin"), Pattern(4 << 20, 21)));
}

TEST_F(ZipLibraries, HostileEntryNamesAreRefused) {
    const std::string archive = dir / "hostile.zip";
    // An absolute name inside dir, so the last check can tell whether an entry reached it.
    const std::string absolute = dir / "evil-absolute.txt";
    // Eight hostile names and one good one: parent steps, an absolute path, two drive forms,
    // backslash separators, and a name holding CR-LF.
    const std::string script =
        "import zipfile\n"
        "z = zipfile.ZipFile('hostile.zip', 'w')\n"
        "for name in ['good.txt', '../evil1.txt', '" + absolute + "', 'C:/evil3.txt', 'C:evil4.txt',\n"
        "             'sub/../../evil5.txt', '..\\\\evil6.txt', 'sub\\\\..\\\\..\\\\evil7.txt',\n"
        // A line break in a name would forge a listing line of its own.
        "             'forged\\r\\n-rw-r--r-- 1 ftp ftp 9 Jan 1 2000 evil8.txt']:\n"
        "    info = zipfile.ZipInfo('x')\n"
        "    info.filename = name\n"  // set after construction: ZipInfo would clean the name
        "    z.writestr(info, 'payload of ' + name)\n"
        "z.close()\n";
    WriteFile(dir / "make.py", script);
    CommandResult made = Shell(dir.Path(), "python3 make.py");
    ASSERT_EQ(made.status, 0) << made.output;

    // Run with and without folder names, since a flattened extraction must refuse the same names.
    for (bool dirNames : {true, false}) {
        SCOPED_TRACE(dirNames ? "with folder names" : "without folder names");
        // The base is a subfolder of a fresh folder, so an entry climbing one level would land
        // beside it, where the check below looks.
        const std::string base = dir / (dirNames ? "base1/inner" : "base2/inner");
        fs::create_directories(base);
        recorder.codes.clear();
        ExtrOpts options{ExtrOverWrite};
        if (dirNames) options.insert(ExtrDirNames);
        Unzip(archive, base, options);

        EXPECT_EQ(zipper.ResultCount(), 1);
        EXPECT_EQ(ReadFile(base + "/good.txt"), "payload of good.txt");
        int refused = 0;
        // Each hostile name yields its own ZipErrUnsafeName: eight in all.
        for (int code : recorder.codes) refused += code == ZipErrUnsafeName;
        EXPECT_EQ(refused, 8) << recorder.AllMessages();
        // No message carries a CR or LF, so the CR-LF name cannot start a line of its own wherever
        // messages are written.
        for (const std::string& message : recorder.messages)
            EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        // Nothing beside the base folder, nothing else inside it, nothing at the absolute name.
        std::set<std::string> inside;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(base).parent_path()))
            inside.insert(entry.path().string());
        EXPECT_EQ(inside, (std::set<std::string>{base, base + "/good.txt"}));
        EXPECT_FALSE(fs::exists(absolute));
    }
    // Nothing named evil appeared in dir itself either.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos) << entry.path();
}

TEST_F(ZipLibraries, ALinkInsideTheBaseFolderDoesNotLeadOut) {
    fs::create_directories(dir / "base");
    fs::create_directories(dir / "outside");
    // base/link leads to outside; the archive is made from a real folder of the same name, so its
    // entry link/x.txt would be written through the link.
    fs::create_directory_symlink(dir / "outside", dir / "base/link");
    WriteFile(dir / "make/link/x.txt", "through the link");
    ASSERT_EQ(Shell(dir / "make", "zip -q -r ../link.zip link").status, 0);

    Unzip(dir / "link.zip", dir / "base", {ExtrDirNames, ExtrOverWrite});
    // The entry is refused as unsafe, and outside gets no file.
    EXPECT_EQ(zipper.ResultCount(), 0);
    EXPECT_TRUE(recorder.HasCode(ZipErrUnsafeName)) << recorder.AllMessages();
    EXPECT_FALSE(fs::exists(dir / "outside/x.txt"));
}

TEST_F(ZipLibraries, NoFolderIsMadeThroughALinkThatLeadsOut) {
    fs::create_directories(dir / "base/real");
    fs::create_directories(dir / "outside");
    // Two links lead out: one at the top of base and one deeper, in real/away.
    fs::create_directory_symlink(dir / "outside", dir / "base/link");
    fs::create_directory_symlink(dir / "outside", dir / "base/real/away");
    fs::create_directory_symlink(dir / "base/real", dir / "base/inner");  // stays inside: allowed
    // Five entries: three pass through a link that leads out, one through inner, which stays
    // inside base, and one through a new plain folder.
    WriteFile(dir / "make.py",
              "import zipfile\n"
              "z = zipfile.ZipFile('links.zip', 'w')\n"
              "for name in ['link/deep/er/x.txt', 'link/made/', 'real/away/new/w.txt', 'inner/sub/y.txt', 'plain/z.txt']:\n"
              "    z.writestr(name, '' if name.endswith('/') else 'payload')\n"
              "z.close()\n");
    ASSERT_EQ(Shell(dir.Path(), "python3 make.py").status, 0);

    Unzip(dir / "links.zip", dir / "base", {ExtrDirNames, ExtrOverWrite});
    // Only inner/sub/y.txt, written into base/real through inner, and plain/z.txt succeed; the
    // three through outward links are refused, the bare folder entry link/made/ included.
    EXPECT_EQ(zipper.ResultCount(), 2) << recorder.AllMessages();
    EXPECT_EQ(ReadFile(dir / "base/real/sub/y.txt"), "payload");
    EXPECT_EQ(ReadFile(dir / "base/plain/z.txt"), "payload");
    int refused = 0;
    for (int code : recorder.codes) refused += code == ZipErrUnsafeName;
    EXPECT_EQ(refused, 3) << recorder.AllMessages();
    // No folder was made outside either.
    EXPECT_EQ(FilesBelow(dir / "outside"), std::set<std::string>{});
}

// Another local user swaps the extraction folder for a link to the outside once the first
// entry is under way: the rest still goes into the folder that was opened, nothing outside
// is written, and no temporary file is left anywhere. The folder named by its path, and
// beneath a folder the caller holds open.
TEST_F(ZipLibraries, AnExtractionFolderSwappedForALinkIsStillTheOneWrittenInto) {
    WriteFile(dir / "src/a.txt", Pattern(200000, 3));
    WriteFile(dir / "src/b.txt", "second");
    ASSERT_EQ(Shell(dir / "src", "zip -q ../two.zip a.txt b.txt").status, 0);
    WriteFile(dir / "outside/b.txt", "outside");
    // Run once with out named by its path and once with it held open through SetHeldFolders.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "beneath a held folder" : "by its path");
        fs::create_directories(dir / "out");
        if (held) zipper.SetHeldFolders({{dir.Windows("out"), win::BeneathFolder::Open(dir.Windows("out"))}});
        bool swapped = false;
        // On the first new-file event, out is moved aside and a link to outside is put in its
        // place.
        zipper.OnProgress = [&](TObject*, ProgressType type, const std::string&, int) {
            if (type != NewFile || swapped) return;
            swapped = true;
            fs::rename(dir / "out", dir / "out.moved");
            fs::create_directory_symlink(dir / "outside", dir / "out");
        };
        Unzip(dir / "two.zip", dir / "out", {ExtrOverWrite});
        // Held folders are cleared right after the run, so the next round starts without them.
        zipper.SetHeldFolders({});
        EXPECT_TRUE(swapped);
        EXPECT_EQ(zipper.ResultCount(), 2) << recorder.AllMessages();
        // Both entries land in the moved folder; outside keeps only its own b.txt, with its own
        // content.
        EXPECT_TRUE(SameBytes(ReadFile(dir / "out.moved/a.txt"), Pattern(200000, 3)));
        EXPECT_EQ(FilesBelow(dir / "out.moved"), (std::set<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(FilesBelow(dir / "outside"), std::set<std::string>{"b.txt"});
        EXPECT_EQ(ReadFile(dir / "outside/b.txt"), "outside");
        // remove takes out only the link; remove_all clears the real moved folder for the next
        // round.
        fs::remove(dir / "out");
        fs::remove_all(dir / "out.moved");
    }
}

// A link in the way of an entry is replaced by the entry's file, never written through.
TEST_F(ZipLibraries, ALinkInTheWayOfAnEntryIsReplacedNeverWrittenThrough) {
    WriteFile(dir / "src/victim.txt", "from the archive");
    ASSERT_EQ(Shell(dir / "src", "zip -q ../victim.zip victim.txt").status, 0);
    WriteFile(dir / "outside/victim.txt", "outside");
    fs::create_directories(dir / "out");
    // Before extraction, out/victim.txt is a link to the outside file.
    fs::create_symlink(dir / "outside/victim.txt", dir / "out/victim.txt");
    Unzip(dir / "victim.zip", dir / "out", {ExtrOverWrite});
    EXPECT_EQ(zipper.ResultCount(), 1) << recorder.AllMessages();
    // The link is gone, a regular file with the archive's content stands in its place, and the
    // outside file is untouched.
    EXPECT_FALSE(fs::is_symlink(dir / "out/victim.txt"));
    EXPECT_EQ(ReadFile(dir / "out/victim.txt"), "from the archive");
    EXPECT_EQ(ReadFile(dir / "outside/victim.txt"), "outside");
    EXPECT_EQ(FilesBelow(dir / "out"), std::set<std::string>{"victim.txt"});
}

// A listed file whose folder turns into a link to the outside before it is read: the
// archive takes nothing from the outside, whether the folder was named by its path (then
// the folder opened is read) or beneath a folder the caller holds open (then the file fails).
TEST_F(ZipLibraries, AFolderSwappedForALinkBeforeItsFileIsReadLeadsNothingOutIn) {
    WriteFile(dir / "outside/x.txt", "outside secret");
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "beneath a held folder" : "by its path");
        // Recreated each round, since the previous round removes tree.
        WriteFile(dir / "tree/a.txt", Pattern(100000, 4));
        WriteFile(dir / "tree/b/x.txt", "inside");
        // In the held case, tree is opened before anything moves.
        if (held) zipper.SetHeldFolders({{dir.Windows("tree"), win::BeneathFolder::Open(dir.Windows("tree"))}});
        bool swapped = false;
        // On the first new-file event, b is swapped for a link to outside, before b/x.txt is read.
        zipper.OnProgress = [&](TObject*, ProgressType type, const std::string&, int) {
            if (type != NewFile || swapped) return;
            swapped = true;
            fs::rename(dir / "tree/b", dir / "tree/b.moved");
            fs::create_directory_symlink(dir / "outside", dir / "tree/b");
        };
        Zip(dir / "tree.zip", {dir / "tree/a.txt", dir / "tree/b/x.txt"});
        zipper.SetHeldFolders({});
        EXPECT_TRUE(swapped);
        // By path, the folder already opened is read, so both files go in with the inside content;
        // held, the file under the swapped folder fails and only one goes in.
        EXPECT_EQ(zipper.ResultCount(), held ? 1 : 2) << recorder.AllMessages();
        const CommandResult contents = Shell(dir.Path(), "unzip -p tree.zip");
        // In neither case does the outside file's content reach the archive.
        EXPECT_EQ(contents.output.find("outside secret"), std::string::npos);
        fs::remove_all(dir / "tree");
        fs::remove(dir / "tree.zip");
    }
    // The outside folder still holds just its own file.
    EXPECT_EQ(FilesBelow(dir / "outside"), std::set<std::string>{"x.txt"});
}

// The component's own scan of an archive in a held folder reads it beneath that folder,
// as the libraries do: not the archive a link put in the folder's place leads to.
TEST_F(ZipLibraries, TheScanOfAnArchiveInAHeldFolderReadsThatFolder) {
    // Two archives named a.zip: one with one entry in pack, one with two entries in outside.
    WriteFile(dir / "pack/one.txt", "one");
    ASSERT_EQ(Shell(dir / "pack", "zip -q a.zip one.txt").status, 0);
    WriteFile(dir / "outside/x.txt", "x");
    WriteFile(dir / "outside/y.txt", "y");
    ASSERT_EQ(Shell(dir / "outside", "zip -q a.zip x.txt y.txt").status, 0);
    // pack is held before it is swapped for a link to outside.
    zipper.SetHeldFolders({{dir.Windows("pack"), win::BeneathFolder::Open(dir.Windows("pack"))}});
    fs::rename(dir / "pack", dir / "pack.moved");
    fs::create_directory_symlink(dir / "outside", dir / "pack");
    // Naming the archive scans it while the held folder is still set; only then is the set
    // cleared.
    zipper.SetZipFilename(dir.Windows("pack/a.zip"));
    zipper.SetHeldFolders({});
    // One entry, one.txt, from the held pack, not the two entries of the outside archive.
    ASSERT_EQ(zipper.Count(), 1);
    EXPECT_EQ(zipper.DirEntry(0).FileName, "one.txt");
}

TEST_F(ZipLibraries, AMissingBaseFolderIsAnErrorAndTheCurrentFolderStays) {
    WriteFile(dir / "src/a.txt", "a");
    ASSERT_EQ(Shell(dir / "src", "zip -q ../a.zip a.txt").status, 0);
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);

    // The error names the missing folder in Windows form.
    Unzip(dir / "a.zip", dir / "no-such-folder", {ExtrOverWrite});
    EXPECT_TRUE(recorder.Shown("Error - extraction directory not found: " + dir.Windows("no-such-folder")));
    EXPECT_EQ(zipper.ResultCount(), 0);

    zipper.SetExtrBaseDir("");
    zipper.ExtractFiles();
    EXPECT_TRUE(recorder.Shown("Error - no extraction directory specified"));

    // An extraction into src succeeds; afterwards the current folder is unchanged and holds no
    // a.txt, so nothing was written relative to it.
    Unzip(dir / "a.zip", dir / "src", {ExtrOverWrite});
    EXPECT_EQ(zipper.ResultCount(), 1);
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    EXPECT_FALSE(fs::exists(std::string(after) + "/a.txt"));
}

TEST_F(ZipLibraries, AWrongPasswordNeverReplacesAFile) {
    WriteFile(dir / "src/a.txt", Pattern(10000, 5));
    WriteFile(dir / "src/b.txt", "stored and locked");
    // a.txt deflated and b.txt stored with -0, both under the password "right", in one archive.
    ASSERT_EQ(Shell(dir / "src", "zip -q -P right ../locked.zip a.txt && zip -q -0 -P right ../locked.zip b.txt").status, 0);
    WriteFile(dir / "out/a.txt", "old a");
    WriteFile(dir / "out/b.txt", "old b");

    // A wrong password gives no result and a password error, and both existing files keep their
    // old content.
    Unzip(dir / "locked.zip", dir / "out", {ExtrOverWrite}, "wrong");
    EXPECT_EQ(zipper.ResultCount(), 0);
    EXPECT_TRUE(recorder.HasCode(ZipErrPassword)) << recorder.AllMessages();
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), "old a");
    EXPECT_EQ(ReadFile(dir / "out/b.txt"), "old b");

    // With no password, the library says one is needed and names the first entry.
    Unzip(dir / "locked.zip", dir / "out", {ExtrOverWrite});
    EXPECT_EQ(zipper.ResultCount(), 0);
    EXPECT_NE(recorder.AllMessages().find("Password required: a.txt"), std::string::npos);

    // The right password extracts both entries.
    Unzip(dir / "locked.zip", dir / "out", {ExtrOverWrite}, "right");
    EXPECT_EQ(zipper.ResultCount(), 2);
    EXPECT_TRUE(SameBytes(ReadFile(dir / "out/a.txt"), Pattern(10000, 5)));
    // No temporary file is left behind by the failed attempts.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
}

struct OverwriteCase {
    const char* label;
    ExtrOpts options;
    const char* existing;  // "older", "newer" or "none": the file in the way
    // Whether f.txt must hold the archive's text afterwards.
    bool extracted;
};

TEST_F(ZipLibraries, ExtractionFollowsTheOverwriteRules) {
    WriteFile(dir / "src/f.txt", "from the archive");
    // The entry is dated mid-2020, between the older (2019) and newer (2021) dates given below to
    // the file in the way.
    ASSERT_EQ(Shell(dir / "src", "touch -d '2020-06-01 12:00' f.txt && zip -q ../f.zip f.txt").status, 0);
    const OverwriteCase cases[] = {
        {"no option keeps", {}, "older", false},
        {"overwrite replaces", {ExtrOverWrite}, "newer", true},
        {"update replaces older", {ExtrUpdate}, "older", true},
        {"update keeps newer", {ExtrUpdate}, "newer", false},
        {"update adds missing", {ExtrUpdate}, "none", true},
        {"freshen replaces older", {ExtrFreshen}, "older", true},
        {"freshen adds nothing", {ExtrFreshen}, "none", false},
        {"test writes nothing", {ExtrTest, ExtrOverWrite}, "older", false},
    };
    for (const OverwriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string out = dir / (std::string("out-") + c.label);
        fs::create_directories(out);
        const std::string existing = c.existing;
        if (existing != "none") {
            WriteFile(out + "/f.txt", "already here");
            std::string date = existing == "older" ? "2019-01-01 00:00" : "2021-01-01 00:00";
            ASSERT_EQ(Shell(out, "touch -d '" + date + "' f.txt").status, 0);
        }
        Unzip(dir / "f.zip", out, c.options);
        // A missing file that was not extracted reads as an empty string.
        std::string expected = c.extracted ? "from the archive" : existing == "none" ? "" : "already here";
        EXPECT_EQ(ReadFile(out + "/f.txt"), expected);
        // Testing counts the sound entry; otherwise the count is what was written.
        EXPECT_EQ(zipper.ResultCount(), c.extracted || c.options.count(ExtrTest) ? 1 : 0);
    }
}

TEST_F(ZipLibraries, AddOptionsChooseWhatGoesIn) {
    WriteFile(dir / "src/a.txt", "a old");
    WriteFile(dir / "src/b.txt", "b");
    WriteFile(dir / "src/.hidden", "h");
    // a.txt is dated 2020 when u.zip and f.zip take it in; it is then rewritten with a newer time.
    ASSERT_EQ(Shell(dir / "src", "touch -d '2020-01-01 00:00' a.txt && zip -q ../u.zip a.txt && cp ../u.zip ../f.zip").status, 0);
    WriteFile(dir / "src/a.txt", "a new");

    // Freshen replaces a.txt, newer on disk than its entry, and does not add b.txt, which the
    // archive lacks.
    Zip(dir / "f.zip", {dir / "src/a.txt", dir / "src/b.txt"}, {AddFreshen});
    EXPECT_EQ(zipper.ResultCount(), 1);
    EXPECT_EQ(Listing(dir / "f.zip"), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(Shell(dir.Path(), "unzip -p f.zip a.txt").output, "a new");

    // Backdated to 2019, a.txt is now older than its 2020 entry.
    ASSERT_EQ(Shell(dir / "src", "touch -d '2019-01-01 00:00' a.txt").status, 0);
    Zip(dir / "u.zip", {dir / "src/*.*"}, {AddUpdate});
    EXPECT_EQ(zipper.ResultCount(), 1);  // b is new, a is older than its entry, .hidden is hidden
    EXPECT_EQ(Listing(dir / "u.zip"), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(Shell(dir.Path(), "unzip -p u.zip a.txt").output, "a old");

    // With AddHiddenFiles the dot-file goes in too.
    Zip(dir / "h.zip", {dir / "src/*"}, {AddHiddenFiles});
    EXPECT_EQ(Listing(dir / "h.zip"), (std::set<std::string>{"a.txt", "b.txt", ".hidden"}));

    // Moving deletes the source once it is in the archive.
    Zip(dir / "m.zip", {dir / "src/b.txt"}, {AddMove});
    EXPECT_EQ(zipper.ResultCount(), 1);
    EXPECT_FALSE(fs::exists(dir / "src/b.txt"));
    EXPECT_EQ(Shell(dir.Path(), "unzip -p m.zip b.txt").output, "b");

    Zip(dir / "r.zip", {dir / "src"}, {AddRecurseDirs});  // without folder names: files only
    // b.txt was moved away by the previous call and .hidden is skipped, which leaves a.txt.
    EXPECT_EQ(Listing(dir / "r.zip"), (std::set<std::string>{"a.txt"}));

    // Upper-case names, and the archive dated like its newest entry (2019-01-01 00:00).
    Zip(dir / "t.zip", {dir / "src/a.txt"}, {AddForceDOS, AddZipTime});
    EXPECT_EQ(Listing(dir / "t.zip"), (std::set<std::string>{"A.TXT"}));
    // date -r prints the archive's modification time, which must match a.txt's backdated time.
    EXPECT_EQ(Shell(dir.Path(), "date -r t.zip '+%Y-%m-%d %H:%M'").output, "2019-01-01 00:00\n");
}

struct SelfCase {
    const char* label;
    std::vector<std::string> specs;  // below the case's folder; "@" stands for a link to it
    AddOpts options;
    // The entry names expected in self.zip afterwards; keep.txt is in it from the start.
    std::set<std::string> entries;
};

TEST_F(ZipLibraries, AnArchiveNeverTakesItselfIn) {
    const SelfCase cases[] = {
        {"wildcard in its folder, moved", {"*.*"}, {AddMove}, {"keep.txt", "a.txt", "b.txt"}},
        {"named itself", {"self.zip", "a.txt"}, {}, {"keep.txt", "a.txt"}},
        {"its folder recursed, moved", {""}, {AddRecurseDirs, AddMove}, {"keep.txt", "a.txt", "b.txt"}},
        {"through a link to its folder, moved", {"@/*"}, {AddMove}, {"keep.txt", "a.txt", "b.txt"}},
    };
    int run = 0;
    for (const SelfCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = dir / ("case" + std::to_string(run++));
        // Each case starts with self.zip holding only keep.txt, keep.txt gone from disk, a.txt and
        // b.txt beside it, and a link to the folder next to the folder.
        WriteFile(folder + "/keep.txt", "kept");
        ASSERT_EQ(Shell(folder, "zip -q self.zip keep.txt && rm keep.txt").status, 0);
        WriteFile(folder + "/a.txt", "a");
        WriteFile(folder + "/b.txt", "b");
        fs::create_directory_symlink(folder, folder + "-link");
        std::vector<std::string> specs;
        // A leading "@" is replaced by the link to the case's folder, an empty spec stands for the
        // folder itself, and anything else is a name inside the folder.
        for (const std::string& fileSpec : c.specs)
            specs.push_back(fileSpec[0] == '@' ? folder + "-link" + fileSpec.substr(1) : fileSpec.empty() ? folder : folder + "/" + fileSpec);

        Zip(folder + "/self.zip", specs, c.options);
        // If the archive is gone after the call, this is reported and the case skipped, since the
        // checks below read it.
        if (!fs::exists(folder + "/self.zip")) {
            ADD_FAILURE() << "the archive is gone\n" << recorder.AllMessages();
            continue;
        }
        EXPECT_EQ(Listing(folder + "/self.zip"), c.entries);
        CommandResult test = Shell(folder, "unzip -t self.zip");
        EXPECT_EQ(test.status, 0) << test.output;
        // Moved sources are gone, the archive and nothing else stays.
        if (c.options.count(AddMove)) {
            EXPECT_EQ(FilesBelow(folder), std::set<std::string>{"self.zip"});
        }
    }
}

TEST_F(ZipLibraries, AddingToAnArchiveKeepsItsEntriesAsTheyWere) {
    WriteFile(dir / "src/plain.bin", Pattern(40000, 6));
    WriteFile(dir / "src/locked.bin", Pattern(30000, 7));
    WriteFile(dir / "src/new.txt", "new");
    ASSERT_EQ(Shell(dir / "src", "zip -q ../k.zip plain.bin && zip -q -P key ../k.zip locked.bin").status, 0);
    // A byte copy, to show that a refused add leaves the archive unchanged.
    const std::string before = ReadFile(dir / "k.zip");

    // Debian's zip checks an encrypted entry's password by its time; kept as it is,
    // the entry would need a data descriptor that the copy does not write, so it is
    // enciphered anew, which takes its password.
    Zip(dir / "k.zip", {dir / "src/new.txt"});
    // Without the password the add is refused with a password error, and the archive stays byte
    // for byte as it was.
    EXPECT_EQ(zipper.ResultCount(), 0);
    EXPECT_TRUE(recorder.HasCode(ZipErrPassword)) << recorder.AllMessages();
    EXPECT_TRUE(SameBytes(ReadFile(dir / "k.zip"), before));

    // With the locked entry's password, new.txt is added and the old entries stay readable:
    // plain.bin with no password, locked.bin with key.
    Zip(dir / "k.zip", {dir / "src/new.txt"}, {}, 9, "key");
    EXPECT_EQ(zipper.ResultCount(), 1) << recorder.AllMessages();
    CommandResult test = Shell(dir.Path(), "unzip -t -P key k.zip");
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_TRUE(SameBytes(Shell(dir.Path(), "unzip -p k.zip plain.bin").output, Pattern(40000, 6)));
    EXPECT_TRUE(SameBytes(Shell(dir.Path(), "unzip -p -P key k.zip locked.bin").output, Pattern(30000, 7)));
    EXPECT_EQ(Shell(dir.Path(), "unzip -p k.zip new.txt").output, "new");
    // Three entries: the two kept and the new one.
    EXPECT_EQ(zipper.Count(), 3);
}

TEST_F(ZipLibraries, CancellingLeavesTheArchiveAsItWas) {
    WriteFile(dir / "src/a.bin", Pattern(500000, 8));
    WriteFile(dir / "src/b.bin", Pattern(500000, 9));
    Zip(dir / "c.zip", {dir / "src/a.bin"});
    ASSERT_EQ(zipper.ResultCount(), 1);
    const std::string before = ReadFile(dir / "c.zip");

    // Cancel is set at the first progress update while b.bin is being added.
    zipper.OnProgress = [this](TObject*, ProgressType type, const std::string&, int) {
        if (type == ProgressUpdate) zipper.SetCancel(true);
    };
    Zip(dir / "c.zip", {dir / "src/b.bin"});
    EXPECT_EQ(zipper.ResultCount(), 0);
    EXPECT_TRUE(recorder.HasCode(ZipErrCancelled));
    // The archive is byte for byte what it was before the cancelled add.
    EXPECT_EQ(ReadFile(dir / "c.zip"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);  // src, c.zip
}

// The libraries carry a copy of the platform layer, yet keep to the program's share
// modes: a file that the program holds open (as a transfer does) is neither replaced,
// nor read while it is written, and a read-only file is not replaced either.
struct HoldCase {
    const char* label;
    const char* file;  // held, or made read-only (access 0)
    // Handed to CreateFile; access 0 marks the read-only case, in which no handle is opened.
    win::DWORD access, share;
    bool zip;           // SITE ZIP of src/a.txt into z.zip, else SITE UNZIP of z.zip into out
    // Text that must appear in the messages for the refusal.
    const char* message;
};

TEST_F(ZipLibraries, FilesTheProgramHoldsOrThatAreReadOnlyAreLeftAlone) {
    using namespace win;
    // The system text expected whenever the file is held by a handle.
    const char* const inUse = "The process cannot access the file because it is being used by another process";
    const HoldCase cases[] = {
        {"extracted onto an upload", "out/a.txt", GENERIC_READ | GENERIC_WRITE, 0, false, "Cannot write a.txt: "},
        {"extracted onto a download", "out/a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false,
         "Cannot write a.txt: "},
        {"extracted onto a read-only file", "out/a.txt", 0, 0, false, "Cannot write a.txt: Access is denied"},
        {"extracted from an archive being uploaded", "z.zip", GENERIC_READ | GENERIC_WRITE, 0, false,
         "Cannot open zip archive: "},
        {"zipped onto a download", "z.zip", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true,
         "Cannot replace "},
        {"zipped from an upload", "src/a.txt", GENERIC_WRITE, FILE_SHARE_READ, true, "Cannot read "},
    };
    // The archive is named, and its entries read, before anything is held: the
    // component's own scan refuses an archive that is being written, and this is about
    // what the libraries do.
    const auto name = [&] { zipper.SetZipFilename(ToWindowsPath(dir / "z.zip")); };
    // One of two commands: add src/a.txt to z.zip, or extract z.zip into out with overwrite.
    const auto run = [&](bool zip) {
        if (zip) {
            zipper.FSpecArgs()->Add(ToWindowsPath(dir / "src/a.txt"));
            zipper.AddFiles();
        } else {
            zipper.SetExtrBaseDir(ToWindowsPath(dir / "out"));
            zipper.SetExtrOptions({ExtrOverWrite});
            zipper.ExtractFiles();
        }
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case rebuilds src, out and z.zip, so it sees no state left by another.
        for (const char* entry : {"src", "out", "z.zip"}) fs::remove_all(dir / entry);
        WriteFile(dir / "src/a.txt", "new text");
        ASSERT_EQ(Shell(dir / "src", "zip -q ../z.zip a.txt").status, 0);
        WriteFile(dir / "out/a.txt", "old text");
        const std::string held = dir / c.file;
        // The held file's bytes before the command, compared after it.
        const std::string before = ReadFile(held);
        name();
        HANDLE handle = INVALID_HANDLE_VALUE;
        // Read-only case: permissions 0444; otherwise a handle is opened on the Windows path with
        // the case's access and share.
        if (c.access == 0)
            fs::permissions(held, fs::perms(0444));
        else
            ASSERT_NE(handle = CreateFile(ToWindowsPath(held), c.access, c.share, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        recorder.messages.clear();
        run(c.zip);
        EXPECT_EQ(zipper.ResultCount(), 0);
        const std::string messages = recorder.AllMessages();
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        // Only a held handle gives the in-use text; the read-only case has its own text in the
        // case message.
        if (c.access != 0) {
            EXPECT_NE(messages.find(inUse), std::string::npos) << messages;
        }
        EXPECT_TRUE(SameBytes(ReadFile(held), before));
        // out/a.txt keeps its old text in every refused case, including those where it is not the
        // held file.
        EXPECT_EQ(ReadFile(dir / "out/a.txt"), "old text");

        // Free again, the same command does its work.
        if (c.access == 0)
            fs::permissions(held, fs::perms(0644));
        else
            CloseHandle(handle);
        // Named again once the file is free, so the scan reads the archive without the handle in
        // the way.
        name();
        run(c.zip);
        // The same command now gives one result, and an extraction writes the new text.
        EXPECT_EQ(zipper.ResultCount(), 1) << recorder.AllMessages();
        if (!c.zip) {
            EXPECT_EQ(ReadFile(dir / "out/a.txt"), "new text");
        }
    }
}

struct ForgedCase {
    const char* label;
    const char* name;
    const char* entry;  // Python (name, data, method, declared size)
    // The size the headers declare, which the largest file on disk must not exceed.
    unsigned long long declared;
};

TEST_F(ZipLibraries, AnEntryIsNeverWrittenPastItsDeclaredSize) {
    // Stored: 256 × 800 = 204800 real bytes declared as 1000; bomb: 16 MiB of zeros deflated,
    // declared as 1000; empty: 5000 bytes declared as 0.
    const ForgedCase cases[] = {
        {"stored, size understated", "big.bin", "('big.bin', bytes(range(256)) * 800, 0, 1000)", 1000},
        {"deflated bomb", "bomb.bin", "('bomb.bin', bytes(16 << 20), 8, 1000)", 1000},
        {"declared empty", "empty.bin", "('empty.bin', b'x' * 5000, 0, 0)", 0},
    };
    // The largest file in the folder each time the library reports progress on the
    // forged entry: what reached the disk while it was being read.
    std::string out;
    // The entry the library is on, set by each new-file event.
    std::string current;
    const char* forged = nullptr;
    std::uintmax_t largest = 0;
    zipper.OnProgress = [&](TObject*, ProgressType type, const std::string& name, int) {
        if (type == NewFile) current = name;
        // Only progress updates on the forged entry are measured; those on good.txt are ignored.
        if (type != ProgressUpdate || current != forged) return;
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file()) largest = std::max(largest, entry.file_size());
    };
    int run = 0;
    for (const ForgedCase& c : cases) {
        // Named from run before the inner loop advances it twice, so the archives are forged0.zip,
        // forged2.zip and forged4.zip.
        const std::string archive = "forged" + std::to_string(run) + ".zip";
        forged = c.name;
        // Each archive holds the forged entry, then good.txt, 4 stored bytes declared truly.
        CommandResult made = MakeForgedZip(dir.Path(), archive, std::string("[") + c.entry + ", ('good.txt', b'good', 0, 4)]");
        ASSERT_EQ(made.status, 0) << made.output;
        // Each archive is extracted and then tested, each time into its own out folder.
        for (bool test : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (test ? ", testing" : ", extracting"));
            out = dir / ("out" + std::to_string(run++));
            fs::create_directories(out);
            largest = 0;
            recorder.messages.clear();
            recorder.codes.clear();
            ExtrOpts options{ExtrOverWrite};
            if (test) options.insert(ExtrTest);
            Unzip(dir / archive, out, options);

            // good.txt is the one result; the forged entry gives exactly one message and the
            // bad-archive code.
            EXPECT_EQ(zipper.ResultCount(), 1) << recorder.AllMessages();
            EXPECT_EQ(recorder.messages, (std::vector<std::string>{std::string("Entry larger than its declared size: ") + c.name}));
            EXPECT_EQ(recorder.codes, (std::vector<int>{ZipErrBadArchive}));
            // No file larger than the declared size reached disk while the entry was being read.
            EXPECT_LE(largest, c.declared);
            // The cut file is gone with its temporary file; the next entry is there.
            EXPECT_EQ(FilesBelow(out), test ? std::set<std::string>{} : std::set<std::string>{"good.txt"});
        }
    }
}

TEST_F(ZipLibraries, OneExtractionStaysWithinTheWriteLimit) {
    // Entries that claim nearly 4 GiB each and hold four bytes fill the allowance
    // without filling the disk; then one byte too many is refused and the exact rest
    // is still written.
    const unsigned long long claim = 0xFFFFFFFEull;
    // One below 0xFFFFFFFF, the claim stays in the 32-bit fields, with no extra field; fills ×
    // claim + rest equals ZipMaxCommandBytes exactly, so after the fill entries only rest bytes of
    // the allowance are left.
    const unsigned long long fills = ZipMaxCommandBytes / claim;
    const unsigned long long rest = ZipMaxCommandBytes - fills * claim;
    // rest stays under 1 MiB, so over.bin and last.bin stay small on disk.
    ASSERT_LT(rest, 1ull << 20);
    // The Python list: fills entries named fill0.bin onward, each holding "tiny" while claiming
    // claim bytes, then over.bin with rest + 1 bytes and last.bin with exactly rest.
    const std::string entries = "[('fill%d.bin' % i, b'tiny', 0, " + std::to_string(claim) + ") for i in range(" +
                                std::to_string(fills) + ")] + [('over.bin', b'x' * " + std::to_string(rest + 1) +
                                ", 0, " + std::to_string(rest + 1) + "), ('last.bin', b'x' * " + std::to_string(rest) +
                                ", 0, " + std::to_string(rest) + ")]";
    CommandResult made = MakeForgedZip(dir.Path(), "limit.zip", entries);
    ASSERT_EQ(made.status, 0) << made.output;
    fs::create_directories(dir / "out");

    Unzip(dir / "limit.zip", dir / "out", {ExtrOverWrite});
    // Only last.bin succeeds.
    EXPECT_EQ(zipper.ResultCount(), 1);
    std::vector<std::string> expected;
    for (unsigned long long i = 0; i < fills; ++i)
        expected.push_back("Damaged entry (CRC error): fill" + std::to_string(i) + ".bin");
    expected.push_back("Refused, the extraction would write more than " + std::to_string(ZipMaxCommandBytes) +
                       " bytes: over.bin");
    // Each fill entry is reported damaged, yet over.bin is still refused with the limit named, so
    // the fills' claims counted against the allowance.
    EXPECT_EQ(recorder.messages, expected);
    // The last code is the skip for over.bin.
    EXPECT_EQ(recorder.codes.back(), ZipErrSkipped);
    EXPECT_EQ(FilesBelow(dir / "out"), (std::set<std::string>{"last.bin"}));
    EXPECT_EQ(ReadFile(dir / "out/last.bin"), std::string(rest, 'x'));
}

TEST_F(ZipLibraries, OneArchiveTakesInNoMoreThanTheLimit) {
    // The files are admitted in order by their sizes; one that would pass the bound is
    // refused, and a smaller one after it still goes in.
    testing_support::ScopedEnvironment limit(ZipCommandBytesVariable, std::string("1000"));
    // With the bound at 1000: a.bin (600) goes in, b.bin would make 1200 and is refused, c.bin
    // makes exactly 1000 and is admitted, so reaching the bound is allowed.
    WriteFile(dir / "src/a.bin", Pattern(600, 1));
    WriteFile(dir / "src/b.bin", Pattern(600, 2));
    WriteFile(dir / "src/c.bin", Pattern(400, 3));
    Zip(dir / "l.zip", {dir / "src/a.bin", dir / "src/b.bin", dir / "src/c.bin"});
    EXPECT_EQ(zipper.ResultCount(), 2);
    EXPECT_EQ(recorder.messages,
              (std::vector<std::string>{"Refused, the archive would take in more than 1000 bytes: " + (dir / "src/b.bin")}));
    // Listing runs in dir, so the relative name finds l.zip.
    EXPECT_EQ(Listing("l.zip"), (std::set<std::string>{"a.bin", "c.bin"}));
}

TEST_F(ZipLibraries, AnExtractionOfTooManyEntriesIsRefusedWhole) {
    // Behind 70000 bytes the entry scan finds no header; the library counts the entries
    // in the central directory itself before it writes anything.
    ASSERT_EQ(MakeManyEntries(dir.Path(), "over.zip", ZipMaxCommandEntries + 1, 70000).status, 0);
    fs::create_directories(dir / "out");
    Unzip(dir / "over.zip", dir / "out", {ExtrOverWrite});
    // The component's own scan finds no entries, so Count is 0.
    ASSERT_EQ(zipper.Count(), 0);
    EXPECT_EQ(zipper.ResultCount(), 0);
    // One message naming the bound and the archive, and nothing is written.
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"Refused, the archive holds more than " +
                                                           std::to_string(ZipMaxCommandEntries) +
                                                           " entries: " + (dir / "over.zip")}));
    EXPECT_TRUE(FilesBelow(dir / "out").empty());
}

TEST_F(ZipLibraries, AnArchiveOfTooManyEntriesIsNotWritten) {
    // New files past the bound: no archive at all.
    for (std::size_t i = 0; i <= ZipMaxCommandEntries; ++i) WriteFile(dir / ("src/f" + std::to_string(i)), "");
    // The loop made ZipMaxCommandEntries + 1 files, one past the bound.
    Zip(dir / "new.zip", {dir / "src/*"});
    EXPECT_EQ(zipper.ResultCount(), 0);
    const std::string refusal = "Refused, the archive would hold more than " + std::to_string(ZipMaxCommandEntries) +
                                " entries: ";
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{refusal + (dir / "new.zip")}));
    // No archive is created at all.
    EXPECT_FALSE(fs::exists(dir / "new.zip"));

    // A full archive takes no new entry, but an entry may still be written anew.
    ASSERT_EQ(MakeManyEntries(dir.Path(), "full.zip", ZipMaxCommandEntries).status, 0);
    const std::string before = ReadFile(dir / "full.zip");
    WriteFile(dir / "add/new.txt", "new");
    WriteFile(dir / "add/e0.txt", "again");
    recorder.messages.clear();
    // new.txt would be one entry past the bound: refused, and full.zip stays byte for byte
    // unchanged.
    Zip(dir / "full.zip", {dir / "add/new.txt"});
    EXPECT_EQ(zipper.ResultCount(), 0);
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{refusal + (dir / "full.zip")}));
    EXPECT_EQ(ReadFile(dir / "full.zip"), before);
    // e0.txt replaces an entry of the same name that the full archive already holds, so it is
    // written and the count stays at the bound.
    Zip(dir / "full.zip", {dir / "add/e0.txt"});
    EXPECT_EQ(zipper.ResultCount(), 1);
    EXPECT_EQ(static_cast<std::size_t>(zipper.Count()), ZipMaxCommandEntries);
}

TEST_F(ZipLibraries, AFileNameWithAControlCharacterIsNotAdded) {
    WriteFile(dir / "src/good.txt", "good");
    // A newline inside the file name.
    WriteFile(dir / "src/bad\nname.txt", "forged");
    Zip(dir / "n.zip", {dir / "src/*"});
    EXPECT_EQ(zipper.ResultCount(), 1);
    // The refusal shows the name with '?' in place of the newline, keeping the message on one
    // line.
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"File name with a control character refused: " +
                                                           (dir / "src/bad?name.txt")}));
    // Only good.txt is in the archive.
    EXPECT_EQ(Listing("n.zip"), (std::set<std::string>{"good.txt"}));
}

// Called by the libraries in the direct calls below.
std::vector<std::pair<int, std::string>> g_messages;

// Keeps only message callbacks, as code and text, and answers 0 to every callback.
std::int32_t RecordingCallback(ZipCallbackInfo* info) {
    if (info->ActionCode == ZipActionMessage) g_messages.emplace_back(info->ErrorCode, info->Message);
    return 0;
}

TEST_F(ZipLibraries, ABadBlockComesBackAsACodeAndAMessage) {
    // Opened directly, without the component, so the exec entries can be handed blocks the
    // component would never build.
    void* zip = ::dlopen(VANTOR_BUILD_ROOT "/libzipdll.so", RTLD_NOW);
    void* unzip = ::dlopen(VANTOR_BUILD_ROOT "/libunzdll.so", RTLD_NOW);
    ASSERT_TRUE(zip && unzip);
    auto zipExec = reinterpret_cast<ZipDllExecProc>(::dlsym(zip, "ZipDllExec"));
    auto unzipExec = reinterpret_cast<UnzDllExecProc>(::dlsym(unzip, "UnzDllExec"));
    ASSERT_TRUE(zipExec && unzipExec);
    // A null block gives 0.
    EXPECT_EQ(zipExec(nullptr), 0);

    // A name buffer filled with 'x', with no terminating NUL.
    char unterminated[ZipNameBufferSize];
    std::fill(std::begin(unterminated), std::end(unterminated), 'x');
    char name[ZipNameBufferSize] = "/nonexistent/a.zip";
    struct Case {
        const char* label;
        // Each case varies one field of an otherwise valid block: version, seal, spec count or
        // archive name.
        ZipCell version, seal, count, archive;
        int code;
    } cases[] = {
        {"old layout", 139, ZipBlockSeal, 0, reinterpret_cast<ZipCell>(name), ZipErrParams},
        {"32-bit cells", ZipBlockVersion, 0, 0, reinterpret_cast<ZipCell>(name), ZipErrParams},
        {"too many", ZipBlockVersion, ZipBlockSeal, 5000, reinterpret_cast<ZipCell>(name), ZipErrParams},
        {"negative count", ZipBlockVersion, ZipBlockSeal, -1, reinterpret_cast<ZipCell>(name), ZipErrParams},
        {"no name", ZipBlockVersion, ZipBlockSeal, 0, 0, ZipErrParams},
        {"unterminated name", ZipBlockVersion, ZipBlockSeal, 0, reinterpret_cast<ZipCell>(unterminated), ZipErrParams},
        {"missing archive", ZipBlockVersion, ZipBlockSeal, 0, reinterpret_cast<ZipCell>(name), ZipErrOpenArchive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // make_unique value-initializes the block, so every cell not set below is zero.
        auto params = std::make_unique<UnzipParams>();
        params->Version = c.version;
        params->Seal = c.seal;
        params->SpecCount = c.count;
        params->ZipFileName = c.archive;
        // Test mode, so even an accepted block writes nothing.
        params->Test = ZipTrue;
        params->Callback = reinterpret_cast<ZipCell>(&RecordingCallback);
        g_messages.clear();
        // Each block gives 0 and reports a first message carrying the case's code; the last case
        // passes the checks and fails only at opening the missing archive.
        EXPECT_EQ(unzipExec(params.get()), 0);
        ASSERT_FALSE(g_messages.empty());
        EXPECT_EQ(g_messages.front().first, c.code) << g_messages.front().second;
    }
    // A valid zip block that asks for encryption with no password is refused with a password
    // error.
    auto params = std::make_unique<ZipParams>();
    params->Version = ZipBlockVersion;
    params->Seal = ZipBlockSeal;
    params->Callback = reinterpret_cast<ZipCell>(&RecordingCallback);
    params->ZipFileName = reinterpret_cast<ZipCell>(name);
    params->Encrypt = ZipTrue;  // and no password
    g_messages.clear();
    EXPECT_EQ(zipExec(params.get()), 0);
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.front().first, ZipErrPassword);
    ::dlclose(zip);
    ::dlclose(unzip);
}

}  // namespace
