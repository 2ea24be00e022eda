// TZipArchiver against stand-in libraries registered as built-in libraries under the
// path the component loads from: what it puts into the blocks, how it binds and
// unbinds, and how it relays the callback.
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/Library.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace {

using namespace archive_test;

// What the stand-in libraries saw in their last call, and what they do in the next.
struct Capture {
    // Counts entries into either fake exec and is reset only by SetUp or by a test itself, so
    // tests compare it with the number of operations that actually reached a library.
    int calls = 0;
    std::vector<ZipCell> cells;  // the cells before the specifications
    std::string zipName, password, baseDir;
    std::vector<std::string> specs;
    // When set, stands in for the library's work: it receives the callback and caller cells from
    // the block, and its return value becomes the exec result; when empty, the fakes return 0.
    std::function<std::int32_t(ZipCell callback, ZipCell caller)> script;
};
// One global record, because the fakes are plain functions reached through a table of entry points
// and can hold no state of their own; SetUp replaces it before each test.
Capture g_capture;

// Reads a cell as the address of a NUL-terminated string; a zero cell yields "<null>", so an
// absent name shows in a comparison instead of being dereferenced.
std::string Text(ZipCell address) {
    return address ? std::string(reinterpret_cast<const char*>(address)) : std::string("<null>");
}

std::int32_t FakeZipExec(ZipParams* params) {
    ++g_capture.calls;
    const ZipCell* cells = reinterpret_cast<const ZipCell*>(params);
    // Copies the first 33 cells of the block as raw integers, so tests can index them by position;
    // the cell indexes in the zip test below must stay under 33.
    g_capture.cells.assign(cells, cells + 33);
    g_capture.zipName = Text(params->ZipFileName);
    g_capture.password = Text(params->Password);
    g_capture.specs.clear();
    // SpecCount bounds the loop and every element of Specs is read as a string, so the block must
    // carry as many valid pointers as it claims.
    for (ZipCell i = 0; i < params->SpecCount; ++i) g_capture.specs.push_back(Text(params->Specs[i]));
    return g_capture.script ? g_capture.script(params->Callback, params->Caller) : 0;
}

// Unzip counterpart: the same capture plus BaseDir, from a block read as 19 cells, so the unzip
// test may index up to cell 18.
std::int32_t FakeUnzExec(UnzipParams* params) {
    ++g_capture.calls;
    const ZipCell* cells = reinterpret_cast<const ZipCell*>(params);
    g_capture.cells.assign(cells, cells + 19);
    g_capture.zipName = Text(params->ZipFileName);
    g_capture.password = Text(params->Password);
    g_capture.baseDir = Text(params->BaseDir);
    g_capture.specs.clear();
    for (ZipCell i = 0; i < params->SpecCount; ++i) g_capture.specs.push_back(Text(params->Specs[i]));
    return g_capture.script ? g_capture.script(params->Callback, params->Caller) : 0;
}

// Answer to both version entries; 140 is what the tests expect in cell 2 of each block, showing
// the component passes on the version it looked up.
std::int32_t FakeVersion() {
    return 140;
}

// Plays the library's side of a callback: fills a zeroed info record, copies the text with
// snprintf so an over-long text is cut to the Message buffer and stays terminated, then calls the
// callback cell as a ZipCallbackProc and returns its answer.
std::int32_t Call(ZipCell callback, ZipCell caller, ZipAction action, int code, int size, const std::string& text) {
    ZipCallbackInfo info{};
    info.Caller = caller;
    info.ActionCode = action;
    info.ErrorCode = code;
    info.FileSize = size;
    std::snprintf(info.Message, sizeof info.Message, "%s", text.c_str());
    return reinterpret_cast<ZipCallbackProc>(callback)(&info);
}

win::ProcTable Procs(bool withExec, bool withVersion, bool unzip) {
    win::ProcTable table;
    if (withExec)
        table[unzip ? "UnzDllExec" : "ZipDllExec"] =
            unzip ? reinterpret_cast<win::FARPROC>(&FakeUnzExec) : reinterpret_cast<win::FARPROC>(&FakeZipExec);
    if (withVersion) table[unzip ? "GetUnzDllVersion" : "GetZipDllVersion"] = reinterpret_cast<win::FARPROC>(&FakeVersion);
    return table;
}

class ZipArchiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fresh capture first, so a script or call count left by an earlier test cannot answer in
        // this one.
        g_capture = Capture();
        // The program folder holds placeholders; the built-in libraries answer for them.
        ::setenv("VANTOR_HOME", home.Path().c_str(), 1);
        // Both libraries, with both entries, go into the program folder, where they are found when
        // no DLLDirectory is set.
        Install(home.Path(), true, true);
        // An empty archive exists so that naming it succeeds; the extract tests need no real
        // content in it.
        WriteFile(dir / "a.zip", "");
        zipper.SetZipFilename(dir.Windows("a.zip"));
        // Cleared after naming the archive, so each test sees only the texts its own calls
        // produce.
        recorder.shown.clear();
    }

    // Writes placeholder files, because the component looks for the files on disk, then registers
    // a table for each path so that loading it answers with the fakes; a later call on the same
    // folder registers new tables.
    void Install(const std::string& folder, bool withExec, bool withVersion) {
        WriteFile(folder + "/libzipdll.so", "placeholder");
        WriteFile(folder + "/libunzdll.so", "placeholder");
        win::RegisterBuiltinLibrary(folder + "/libzipdll.so", Procs(withExec, withVersion, false));
        win::RegisterBuiltinLibrary(folder + "/libunzdll.so", Procs(withExec, withVersion, true));
    }

    TempDir home;
    TempDir dir;
    Recorder recorder;
    TZipArchiver zipper{nullptr};
};

TEST_F(ZipArchiverTest, StartsWithTheDocumentedDefaults) {
    // A fresh component, not the fixture's, whose archive was already named in SetUp.
    TZipArchiver fresh(nullptr);
    EXPECT_EQ(fresh.AddCompLevel(), 9);
    EXPECT_EQ(fresh.SFXOverWriteMode(), OvrConfirm);
    EXPECT_EQ(fresh.SFXCaption(), "Self-extracting Archive");
    EXPECT_FALSE(fresh.Verbose() || fresh.Trace());
    EXPECT_TRUE(fresh.AddOptions().empty() && fresh.ExtrOptions().empty());
    EXPECT_EQ(fresh.FSpecArgs()->Count(), 0);
    EXPECT_EQ(fresh.ResultCount(), 0);
}

TEST_F(ZipArchiverTest, TheZipBlockCarriesTheProperties) {
    zipper.SetAddOptions({AddFreshen, AddUpdate, AddRecurseDirs, AddEncrypt, AddZipTime});
    zipper.SetAddCompLevel(4);
    zipper.SetPassword("pw");
    zipper.SetVerbose(true);
    zipper.FSpecArgs()->Add("C:\\data\\x.txt");
    zipper.FSpecArgs()->Add("C:/data/*.txt");
    zipper.AddFiles();
    ASSERT_EQ(g_capture.calls, 1);
    const std::vector<ZipCell>& c = g_capture.cells;
    const ZipCell T = ZipTrue, F = ZipFalse;
    // Cell 1 carries the component's own address as the caller, cell 2 the version the library
    // reported, and cell 3 the static callback.
    EXPECT_EQ(c[1], reinterpret_cast<ZipCell>(&zipper));
    EXPECT_EQ(c[2], 140);
    EXPECT_EQ(c[3], reinterpret_cast<ZipCell>(&TZipArchiver::ZipDllCallback));
    // cell:                  4  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 30 32
    const std::vector<ZipCell> expected{F, T, F, 0, 0, T, 0, T, T, 4, 0, 0, T, T, T, F, F, 0, T, F, 0, T, 2, 7};
    // Pairs each expected value with its cell; the 4 at cell 15 is the compression level set
    // above, and the 2 at cell 30 matches the two specifications, as the 1 at cell 16 does in the
    // unzip block.
    const int index[] = {4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 32};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(c[static_cast<std::size_t>(index[i])], expected[i]) << "cell " << index[i];
    EXPECT_EQ(g_capture.zipName, dir / "a.zip");
    EXPECT_EQ(g_capture.password, "pw");
    // Windows paths reach the library in POSIX form: the drive prefix and the backslashes are
    // gone, and the wildcard is passed on unexpanded.
    EXPECT_EQ(g_capture.specs, (std::vector<std::string>{"/data/x.txt", "/data/*.txt"}));
    // Every operation starts from an empty list again.
    EXPECT_EQ(zipper.FSpecArgs()->Count(), 0);

    // A second operation with another option set; only the two cells that differ are checked: with
    // AddDirNames in the set, cell 18 turns false and cell 25 true.
    zipper.SetAddOptions({AddDirNames, AddFreshen});
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();
    EXPECT_EQ(g_capture.cells[18], ZipFalse);
    EXPECT_EQ(g_capture.cells[25], ZipTrue);
}

TEST_F(ZipArchiverTest, TheUnzipBlockCarriesTheProperties) {
    zipper.SetExtrBaseDir(dir.Windows());
    zipper.SetExtrOptions({ExtrOverWrite, ExtrFreshen, ExtrUpdate, ExtrDirNames});
    zipper.SetTrace(true);
    zipper.FSpecArgs()->Add("sub\\*.txt");
    zipper.ExtractFiles();
    ASSERT_EQ(g_capture.calls, 1);
    const std::vector<ZipCell>& c = g_capture.cells;
    const ZipCell T = ZipTrue, F = ZipFalse;
    // cell:                  2   4  7  8  9 10 11 12 13 14 15 16 18
    const std::vector<ZipCell> expected{140, T, F, 0, 0, T, T, T, F, T, T, 1, 7};
    const int index[] = {2, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(c[static_cast<std::size_t>(index[i])], expected[i]) << "cell " << index[i];
    // The base folder, given in Windows form, reaches the library as dir's POSIX path.
    EXPECT_EQ(g_capture.baseDir, dir.Path());
    EXPECT_EQ(g_capture.specs, (std::vector<std::string>{"sub/*.txt"}));
    // With Trace on, loading the unzip library is shown as a text.
    EXPECT_TRUE(recorder.Shown("UNZ DLL Loaded"));
}

TEST_F(ZipArchiverTest, RefusalsAreShownAndLoadNothing) {
    struct Case {
        const char* label;
        std::function<void(TZipArchiver&)> prepare;
        bool extract;
        std::string text;
    };
    // 300 characters, long enough that the path check refuses it.
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"no files", [](TZipArchiver&) {}, false, "Error - no files to zip"},
        {"no archive name",
         [](TZipArchiver& z) {
             z.SetZipFilename("");
             z.FSpecArgs()->Add("x");
         },
         false, "Error - no zip file specified"},
        {"missing archive", [&](TZipArchiver& z) { z.SetZipFilename(dir.Windows("none.zip")); }, true,
         "Error - no zip file specified"},
        {"too many", [](TZipArchiver& z) { for (int i = 0; i < 4098; ++i) z.FSpecArgs()->Add("x"); }, false,
         "Error - too many file specifications"},
        {"long path", [&](TZipArchiver& z) { z.FSpecArgs()->Add("C:\\" + longName); }, false,
         "Error - invalid path: C:\\" + longName},
        {"unknown drive", [](TZipArchiver& z) { z.FSpecArgs()->Add("Q:\\x"); }, false, "Error - invalid path: Q:\\x"},
        {"long password",
         [](TZipArchiver& z) {
             z.SetPassword(std::string(81, 'p'));
             z.FSpecArgs()->Add("x");
         },
         false, "Error - password too long"},
    };
    // Each case restores the archive name, the password and the spec list first, so one case's
    // preparation cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        recorder.shown.clear();
        g_capture.calls = 0;
        zipper.SetZipFilename(dir.Windows("a.zip"));
        zipper.SetPassword("");
        zipper.FSpecArgs()->Clear();
        c.prepare(zipper);
        // Trace is on so that the refusal is shown; only the last text shown is checked.
        zipper.SetTrace(true);
        c.extract ? zipper.ExtractFiles() : zipper.AddFiles();
        // A refusal comes before any library call and leaves the result count at 0.
        EXPECT_EQ(g_capture.calls, 0);
        EXPECT_EQ(recorder.shown.back(), c.text);
        EXPECT_EQ(zipper.ResultCount(), 0);
    }
}

// Run on another thread than the one that owns the message box handler (the loop, which
// changes it meanwhile, as a dialog would), the component tells each text to the sink it
// was given, on its own thread; none reaches the handler.
TEST_F(ZipArchiverTest, TextsGoToTheSinkItWasGivenOnTheThreadThatRunsIt) {
    std::vector<std::string> told;
    std::vector<std::thread::id> threads;
    zipper.SetTextSink([&](const std::string& text) {
        told.push_back(text);
        threads.push_back(std::this_thread::get_id());
    });
    zipper.SetTrace(true);
    std::atomic<bool> done{false};
    // Three steps run off the main thread: one operation refused for lack of files, one that loads
    // the library and calls it, and a renaming of the archive that scans the empty a.zip.
    std::thread worker([&] {
        zipper.AddFiles();
        zipper.FSpecArgs()->Add("x");
        zipper.AddFiles();
        zipper.SetZipFilename(dir.Windows("a.zip"));  // empty: no entry found
        done = true;
    });
    while (!done) SetShowMessageHandler(SetShowMessageHandler(nullptr));
    // Taken before join, since a joined thread object no longer has an id of its own.
    const std::thread::id workerThread = worker.get_id();
    worker.join();
    EXPECT_EQ(told, (std::vector<std::string>{"Error - no files to zip", "ZIP DLL Loaded", "No valid zip entries found"}));
    // One entry per text, each the worker's id: every text was told on the thread that ran the
    // operation.
    EXPECT_EQ(threads, std::vector<std::thread::id>(told.size(), workerThread));
    EXPECT_TRUE(recorder.shown.empty());

    zipper.SetTextSink(nullptr);  // without a sink, the box shows them again
    zipper.AddFiles();
    EXPECT_EQ(recorder.shown, std::vector<std::string>{"Error - no files to zip"});
}

TEST_F(ZipArchiverTest, LibrariesComeFromDLLDirectoryOrTheProgramFolder) {
    zipper.SetDLLDirectory("C:\\Libs\\");
    // The trailing backslash is dropped from the stored folder.
    EXPECT_EQ(zipper.DLLDirectory(), "C:\\Libs");

    TempDir libs;
    zipper.SetDLLDirectory(libs.Windows() + "\\");
    zipper.SetTrace(true);
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();  // nothing in DLLDirectory yet: the program folder's library
    EXPECT_EQ(g_capture.calls, 1);

    Install(libs.Path(), false, true);  // DLLDirectory's library has no entry point
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();
    EXPECT_EQ(g_capture.calls, 1);
    // The count stays 1: when DLLDirectory's library lacks its exec entry, the operation stops
    // there and does not fall back to the program folder's library.
    EXPECT_TRUE(recorder.Shown("ZipDllExec function not found in ZIPDLL.DLL"));

    Install(libs.Path(), true, false);
    recorder.shown.clear();
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();
    EXPECT_EQ(g_capture.calls, 2);  // the version entry is looked up, never needed
    // Both texts, in this order: the library loads, and the missing version entry is only
    // reported.
    EXPECT_EQ(recorder.shown, (std::vector<std::string>{"ZIP DLL Loaded",
                                                        "GetZipDllVersion function not found in ZIPDLL.DLL"}));

    TempDir empty;
    // No DLLDirectory, and a program folder without the libraries: nothing can be loaded.
    zipper.SetDLLDirectory("");
    ::setenv("VANTOR_HOME", empty.Path().c_str(), 1);
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();
    EXPECT_TRUE(recorder.Shown("ZIPDLL.DLL not found"));
}

TEST_F(ZipArchiverTest, ALibraryIsUnloadedUnlessItWasLoadedBefore) {
    zipper.SetTrace(true);
    for (int i = 0; i < 2; ++i) {
        zipper.FSpecArgs()->Add("x");
        // Without an explicit load, each operation binds the library itself and releases it
        // afterwards, so each one shows "ZIP DLL Loaded".
        zipper.AddFiles();
    }
    EXPECT_EQ(std::count(recorder.shown.begin(), recorder.shown.end(), "ZIP DLL Loaded"), 2);

    recorder.shown.clear();
    // Loaded ahead of the operations, the library stays bound across both and is released only by
    // UnloadZipLibrary, so one load text covers two operations.
    zipper.LoadZipLibrary();
    for (int i = 0; i < 2; ++i) {
        zipper.FSpecArgs()->Add("x");
        zipper.AddFiles();
    }
    zipper.UnloadZipLibrary();
    EXPECT_EQ(std::count(recorder.shown.begin(), recorder.shown.end(), "ZIP DLL Loaded"), 1);
    // Two operations in each half: four calls in all.
    EXPECT_EQ(g_capture.calls, 4);
}

TEST_F(ZipArchiverTest, TheCallbackReachesTheEvents) {
    std::vector<std::string> progress;
    zipper.OnProgress = [&](TObject* sender, ProgressType type, const std::string& name, int size) {
        EXPECT_EQ(sender, &zipper);
        progress.push_back(std::to_string(type) + ":" + name + ":" + std::to_string(size));
    };
    recorder.Listen(zipper);
    std::vector<std::int32_t> answers;
    // The script makes six callbacks from inside the fake exec, then returns 2 as the library's
    // result.
    g_capture.script = [&](ZipCell callback, ZipCell caller) {
        answers.push_back(Call(callback, caller, ZipActionNewFile, 0, 1234, "file.txt"));
        answers.push_back(Call(callback, caller, ZipActionProgress, 0, 99, "ignored"));
        answers.push_back(Call(callback, caller, ZipActionEndOfBatch, 0, 99, "ignored"));
        answers.push_back(Call(callback, caller, ZipActionMessage, 7, 0, "x\r\n"));
        // An action value outside the named ones is still relayed as a message, with its error
        // code.
        answers.push_back(Call(callback, caller, static_cast<ZipAction>(9), 3, 0, "y\n\n\n"));
        answers.push_back(Call(callback, caller, ZipActionMessage, 0, 0, ""));
        return 2;
    };
    int updates = 0;
    zipper.OnDirUpdate = [&](TObject*) { ++updates; };
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();
    // New-file events carry the name and size; progress and end-of-batch events get a single space
    // as the name and 0 as the size, whatever the library sent, with types 0, 1 and 2.
    EXPECT_EQ(progress, (std::vector<std::string>{"0:file.txt:1234", "1: :0", "2: :0"}));
    // Trailing line breaks are trimmed: "x\r\n" becomes "x", "y\n\n\n" becomes "y\n", and an empty
    // message is still delivered.
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{"x", "y\n", ""}));
    EXPECT_EQ(recorder.codes, (std::vector<int>{7, 3, 0}));
    // With no cancel or stop in force, each callback is answered 0.
    EXPECT_EQ(answers, std::vector<std::int32_t>(6, 0));
    // ResultCount is the exec's return value.
    EXPECT_EQ(zipper.ResultCount(), 2);
    EXPECT_EQ(updates, 1);  // files were added: the archive is scanned again
}

TEST_F(ZipArchiverTest, CancelAndRaisingEventsStopTheLibrary) {
    std::vector<std::int32_t> answers;
    g_capture.script = [&](ZipCell callback, ZipCell caller) {
        answers.push_back(Call(callback, caller, ZipActionNewFile, 0, 1, "a"));
        answers.push_back(Call(callback, caller, ZipActionNewFile, 0, 1, "b"));
        return 0;
    };
    zipper.OnProgress = [&](TObject*, ProgressType, const std::string& name, int) {
        // Cancel is set during the first event; the library gets -1 for that callback and for the
        // next, since the flag holds until the operation ends.
        if (name == "a") zipper.SetCancel(true);
    };
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();
    EXPECT_EQ(answers, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_FALSE(zipper.Cancel());  // the next operation starts afresh

    answers.clear();
    // An exception thrown by the event is caught in the callback: the library gets -1 for each
    // callback and the text is shown as a fatal DLL error.
    zipper.OnProgress = [](TObject*, ProgressType, const std::string&, int) { throw Exception("in the event"); };
    zipper.SetExtrBaseDir(dir.Windows());
    zipper.ExtractFiles();
    EXPECT_EQ(answers, (std::vector<std::int32_t>{-1, -1}));
    EXPECT_TRUE(recorder.Shown("Fatal DLL Error: abort exception"));
}

// A stop request outlasts the operation, unlike Cancel: no library is called until it is
// withdrawn, and one made while a library runs is answered "stop".
TEST_F(ZipArchiverTest, AStopRequestHoldsUntilWithdrawn) {
    std::vector<std::int32_t> answers;
    g_capture.script = [&](ZipCell callback, ZipCell caller) {
        answers.push_back(Call(callback, caller, ZipActionProgress, 0, 0, ""));
        return 1;
    };
    zipper.SetExtrBaseDir(dir.Windows());
    // Requested before anything runs, the stop refuses both operations without a library call or a
    // result.
    zipper.RequestStop();
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();
    zipper.ExtractFiles();
    EXPECT_EQ(g_capture.calls, 0);
    EXPECT_EQ(zipper.ResultCount(), 0);

    zipper.WithdrawStopRequest();
    // Here the event requests a stop mid-run: that callback is answered -1, and the request still
    // holds for the second extraction, which never reaches the library.
    zipper.OnProgress = [&](TObject*, ProgressType, const std::string&, int) { zipper.RequestStop(); };
    zipper.ExtractFiles();
    zipper.ExtractFiles();
    EXPECT_EQ(g_capture.calls, 1);
    EXPECT_EQ(answers, std::vector<std::int32_t>{-1});
}

TEST_F(ZipArchiverTest, AnOperationStartedFromItsOwnEventIsRefused) {
    g_capture.script = [&](ZipCell callback, ZipCell caller) {
        Call(callback, caller, ZipActionNewFile, 0, 1, "a");
        return 1;
    };
    int nested = 0;
    // The event starts another AddFiles while the first is still inside the library; that inner
    // call is refused, so the library runs once and the event fires once.
    zipper.OnProgress = [&](TObject*, ProgressType, const std::string&, int) {
        ++nested;
        zipper.FSpecArgs()->Add("again");
        zipper.AddFiles();
    };
    zipper.FSpecArgs()->Add("x");
    zipper.AddFiles();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(g_capture.calls, 1);
}

TEST_F(ZipArchiverTest, ExtractionNeedsAnExistingBaseFolderAndKeepsTheCurrentOne) {
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    // A base folder that does not exist and an empty one are each refused with their own text,
    // before any library call.
    zipper.SetExtrBaseDir(dir.Windows("missing"));
    zipper.ExtractFiles();
    EXPECT_EQ(recorder.shown.back(), "Error - extraction directory not found: " + dir.Windows("missing"));
    zipper.SetExtrBaseDir("");
    zipper.ExtractFiles();
    EXPECT_EQ(recorder.shown.back(), "Error - no extraction directory specified");
    EXPECT_EQ(g_capture.calls, 0);

    zipper.SetExtrOptions({ExtrTest});  // testing writes nothing and needs no folder
    zipper.ExtractFiles();
    EXPECT_EQ(g_capture.calls, 1);

    zipper.SetExtrOptions({});
    zipper.SetExtrBaseDir(dir.Windows());
    // After an extraction that reaches the library, the process's current folder is what it was
    // before.
    zipper.ExtractFiles();
    EXPECT_EQ(g_capture.calls, 2);
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
}

}  // namespace
