// The program folder: the executable's folder unless VANTOR_HOME names another; the
// executable's folder itself either way.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>

#include "platform/ProgramFolder.h"

namespace {

TEST(ProgramFolder, IsTheExecutablesFolderOrVantorHome) {
    char executable[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    ASSERT_GT(length, 0);
    std::string own(executable, static_cast<std::size_t>(length));
    own.resize(own.rfind('/'));

    ::unsetenv("VANTOR_HOME");
    EXPECT_EQ(win::ProgramFolder(), own);
    ::setenv("VANTOR_HOME", "", 1);
    EXPECT_EQ(win::ProgramFolder(), own);
    ::setenv("VANTOR_HOME", "/srv/vantor//", 1);
    EXPECT_EQ(win::ProgramFolder(), "/srv/vantor");
    ::setenv("VANTOR_HOME", "/", 1);
    EXPECT_EQ(win::ProgramFolder(), "/");
    EXPECT_EQ(win::ExecutableFolder(), own);  // whatever VANTOR_HOME says
    ::unsetenv("VANTOR_HOME");
}

TEST(ProgramFolder, ProgramFileIsTheExecutablesNameInTheProgramFolder) {
    char executable[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    ASSERT_GT(length, 0);
    std::string own(executable, static_cast<std::size_t>(length));

    ::unsetenv("VANTOR_HOME");
    EXPECT_EQ(win::ProgramFile(), own);
    ::setenv("VANTOR_HOME", "/srv/vantor/", 1);
    EXPECT_EQ(win::ProgramFile(), "/srv/vantor" + own.substr(own.rfind('/')));
    ::setenv("VANTOR_HOME", "/", 1);
    EXPECT_EQ(win::ProgramFile(), own.substr(own.rfind('/')));
    ::unsetenv("VANTOR_HOME");
}

}  // namespace
