// What the mail tests share: a Python helper program run beside the test (a loopback
// server that prints its port first and a report when done), a scratch folder, and
// file reading.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Runs "python3 <MAIL_TEST_DIR>/<script> <arguments>" and reads the port it prints.
class PythonHelper {
public:
    PythonHelper(const std::string& script, const std::string& arguments);
    ~PythonHelper();

    int Port() const { return m_port; }
    // Waits for the helper to end (it ends by itself within its time limit) and
    // returns every line it printed after the port.
    std::vector<std::string> Report();

private:
    std::FILE* m_pipe = nullptr;
    int m_port = 0;
};

// A new empty folder under the temporary folder, removed with its files on destruction.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFileBytes(const std::string& path);
// Bytes and their lower-case hexadecimal text.
std::string FromHex(const std::string& hex);
std::string ToHex(const std::string& bytes);
// One block enciphered by the independent RC5 of rc5_oracle.py, in hex.
std::string Rc5OracleHex(int rounds, const std::string& keyHex, const std::string& blockHex);
void WriteFileBytes(const std::string& path, const std::string& data);
bool Contains(const std::vector<std::string>& lines, const std::string& line);
