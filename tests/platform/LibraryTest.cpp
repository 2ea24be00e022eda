/*
 * Checks the LoadLibrary emulation in two ways. A library registered in-process with a symbol
 * table is found by a case-insensitive name and stops resolving after FreeLibrary. A real shared
 * object is opened from disk, and a failed load leaves an error message that names the file.
 */
#include "platform/Library.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

int Answer() {
    return 42;
}

TEST(LibraryTest, BuiltinLibrariesAreFoundByNameWithoutCase) {
    RegisterBuiltinLibrary("answers.dll", {{"Answer", reinterpret_cast<FARPROC>(&Answer)}});
    HMODULE module = LoadLibrary("ANSWERS.DLL");
    ASSERT_NE(module, 0u);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(module, "Question"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // The library was loaded once, so this FreeLibrary releases it and the old handle resolves
    // nothing.
    EXPECT_EQ(GetProcAddress(module, "Answer"), nullptr) << "no longer loaded";
}

TEST(LibraryTest, SharedObjectsLoadFromDiskAndMissingOnesExplainWhy) {
    HMODULE module = LoadLibrary("libm.so.6");
    ASSERT_NE(module, 0u);
    EXPECT_NE(GetProcAddress(module, "cos"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(LoadLibrary("/nonexistent/libnothing.so"), 0u);
    EXPECT_NE(GetLastLibraryError().find("libnothing"), std::string::npos);
}

}  // namespace
