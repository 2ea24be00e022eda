// Test support: a fresh folder under the temporary directory, removed with everything in
// it when the object goes. Paths are given both ways: POSIX for setting fixtures up and
// Windows ("C:\tmp\vantor-...") for the code under test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Paths.h"

namespace testing_support {

class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantor-test-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data())) m_posix = made;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_posix.empty()) std::filesystem::remove_all(m_posix, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Made() const { return !m_posix.empty(); }
    // "name" inside the folder; "" for the folder itself.
    std::string Posix(const std::string& name = "") const { return name.empty() ? m_posix : m_posix + "/" + name; }
    std::string Windows(const std::string& name = "") const { return win::ToWindowsPath(Posix(name)); }

    void WriteFile(const std::string& name, const std::string& content) const {
        std::ofstream(Posix(name), std::ios::binary) << content;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(Posix(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_posix;
};

}  // namespace testing_support
