// The main of every test program. The user's configuration and data folders are folders
// of the run's own, made fresh and removed at the end: whatever a test stores (window
// placement, stored properties, the registry, the trash) never reaches the real user's,
// and parallel runs never share a file. A test that needs a folder of its own names it
// itself, for as long as it runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/vantor-test-user-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("vantor tests: no folder for the user's files");
        return 1;
    }
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
