// Helpers of the archive tests: a scratch folder, files, commands of the real zip tools
// and a recorder for the texts that ShowMessage and the component's events receive.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/ZipArch.h"
#include "platform/Paths.h"
#include "ui/Dialogs.h"

namespace archive_test {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vantor-archive-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code error;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_path, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // The same place as the system names it: "C:\tmp\vantor-archive-x\name".
    std::string Windows(const std::string& name = "") const {
        return win::ToWindowsPath(name.empty() ? m_path : m_path + "/" + name);
    }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes of every value, repeated to length, so that a lost or moved byte shows.
inline std::string Pattern(std::size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(i % 3 == 0 ? (state >> 16) : ('a' + (i / 7) % 26));
    }
    return bytes;
}

// Equal bytes, or where they first differ: a failure never prints megabytes.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << at;
}

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a shell command in folder; stdout and stderr together.
inline CommandResult Shell(const std::string& folder, const std::string& command) {
    CommandResult result;
    std::string line = "cd '" + folder + "' && " + command + " 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Writes archive in folder with count empty entries "e0.txt", "e1.txt", ..., after lead
// bytes of junk (a self-extractor's program, as far as the libraries can tell).
inline CommandResult MakeManyEntries(const std::string& folder, const std::string& archive, std::size_t count,
                                     std::size_t lead = 0) {
    return Shell(folder, "python3 -c \"import zipfile\n"
                         "out = open('" + archive + "', 'wb'); out.write(bytes(" + std::to_string(lead) + "))\n"
                         "with zipfile.ZipFile(out, 'w') as z:\n"
                         "    for i in range(" + std::to_string(count) + "): z.writestr('e%d.txt' % i, b'')\n\"");
}

// An archive whose entries carry their sizes and CRC after their data (flag bit 3), as
// a writer that cannot seek back in its output writes them, and what its entries hold.
struct StreamedArchive {
    std::string writer;
    std::string path;
    // Entry names and contents, in archive order.
    std::vector<std::pair<std::string, std::string>> entries;
};

// Writes into folder one archive of a few files (a stored archive among them, whose
// bytes hold local headers of their own) with each writer at hand: zip writing to a pipe,
// zip packing its standard input, Python's zipfile on a stream it cannot seek (deflated
// and stored), and jar when a JDK is installed. Each archive is checked to be written as
// a stream.
inline std::vector<StreamedArchive> MakeStreamedArchives(const std::string& folder) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"big.bin", Pattern(300000, 11)}, {"lines.txt", Pattern(20000, 12)}, {"empty.txt", ""}};
    fs::create_directories(folder + "/src");
    for (const auto& [name, bytes] : files) WriteFile(folder + "/src/" + name, bytes);
    CommandResult inner = Shell(folder + "/src", "zip -q -0 inner.zip lines.txt");
    EXPECT_EQ(inner.status, 0) << inner.output;
    auto withInner = files;
    withInner.emplace_back("inner.zip", ReadFile(folder + "/src/inner.zip"));
    const std::string names = "big.bin lines.txt empty.txt inner.zip";
    WriteFile(folder + "/src/unseekable.py",
              "import io, sys, zipfile\n"
              "class Unseekable(io.RawIOBase):\n"
              "    def __init__(self, out): self.out = out\n"
              "    def writable(self): return True\n"
              "    def seekable(self): return False\n"
              "    def write(self, data): return self.out.write(data)\n"
              "method = zipfile.ZIP_STORED if sys.argv[2] == 'stored' else zipfile.ZIP_DEFLATED\n"
              "with open(sys.argv[1], 'wb') as out, zipfile.ZipFile(Unseekable(out), 'w', method) as z:\n"
              "    for name in sys.argv[3:]: z.write(name)\n");

    std::vector<StreamedArchive> archives;
    auto write = [&](const std::string& writer, const std::string& file, const std::string& command,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
        CommandResult made = Shell(folder + "/src", command);
        EXPECT_EQ(made.status, 0) << writer << ": " << made.output;
        const std::string bytes = ReadFile(folder + "/" + file);
        EXPECT_TRUE(bytes.size() > 8 && (bytes[6] & 0x08) != 0) << writer << " wrote no stream";
        archives.push_back({writer, folder + "/" + file, entries});
    };
    write("zip writing to a pipe", "pipe.zip", "zip -q - " + names + " | cat > ../pipe.zip", withInner);
    write("zip packing its standard input", "stdin.zip", "zip -q - - < lines.txt | cat > ../stdin.zip",
          {{"-", files[1].second}});
    write("Python's zipfile, deflated", "deflated.zip", "python3 unseekable.py ../deflated.zip deflated " + names,
          withInner);
    write("Python's zipfile, stored", "stored.zip", "python3 unseekable.py ../stored.zip stored " + names, withInner);
    if (Shell(folder, "command -v jar").status == 0) write("jar", "jar.zip", "jar cfM ../jar.zip " + names, withInner);
    return archives;
}

// A stop request made by another thread while the work on this one waits at a point of
// its choosing: the work calls Reached() there (the first call counts), which wakes the
// other thread and returns once that thread has made the request. Every wait is bounded
// (20 s): a work that never reaches its point still gets the request, late.
class StopFromAnotherThread {
public:
    explicit StopFromAnotherThread(std::function<void()> request)
        : m_thread([this, request = std::move(request)] {
              std::unique_lock<std::mutex> lock(m_mutex);
              m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_reached; });
              request();
              m_requested = true;
              m_changed.notify_all();
          }) {}
    ~StopFromAnotherThread() { Join(); }
    StopFromAnotherThread(const StopFromAnotherThread&) = delete;
    StopFromAnotherThread& operator=(const StopFromAnotherThread&) = delete;

    void Reached() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_reached) return;
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_requested; });
    }
    bool WasReached() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_requested = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

// Records ShowMessage texts and the component's messages while it lives.
class Recorder {
public:
    Recorder() {
        m_previous = SetShowMessageHandler([this](const std::string& text) { shown.push_back(text); });
    }
    ~Recorder() { SetShowMessageHandler(m_previous); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void Listen(TZipArchiver& zipper) {
        zipper.OnMessage = [this](TObject*, int code, const std::string& text) {
            codes.push_back(code);
            messages.push_back(text);
        };
    }
    bool Shown(const std::string& text) const {
        for (const std::string& s : shown)
            if (s == text) return true;
        return false;
    }
    bool HasCode(int code) const {
        for (int c : codes)
            if (c == code) return true;
        return false;
    }
    std::string AllMessages() const {
        std::string all;
        for (const std::string& m : messages) all += m + "\n";
        return all;
    }

    std::vector<std::string> shown;
    std::vector<std::string> messages;
    std::vector<int> codes;

private:
    TShowMessageHandler m_previous;
};

}  // namespace archive_test
