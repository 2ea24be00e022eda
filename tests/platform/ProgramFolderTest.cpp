// The program folder: the executable's folder unless VANTOR_HOME names another; the
// executable's folder itself either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "platform/ProgramFolder.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

using testing_support::ScopedEnvironment;

TEST(ProgramFolder, IsTheExecutablesFolderOrVantorHome) {
    char executable[PATH_MAX];
    // readlink writes no terminating zero, so at most size - 1 bytes are read and the string is
    // built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    ASSERT_GT(length, 0);
    std::string own(executable, static_cast<std::size_t>(length));
    // Cutting at the last slash leaves the folder, e.g. "/build/tests/run" gives "/build/tests".
    own.resize(own.rfind('/'));

    // std::nullopt unsets the variable; the next check shows that an empty value counts as unset
    // too.
    ScopedEnvironment home("VANTOR_HOME", std::nullopt);
    EXPECT_EQ(win::ProgramFolder(), own);
    home.Set("");
    EXPECT_EQ(win::ProgramFolder(), own);
    // Trailing slashes are dropped, yet "/" stays "/" rather than becoming empty.
    home.Set("/srv/vantor//");
    EXPECT_EQ(win::ProgramFolder(), "/srv/vantor");
    home.Set("/");
    EXPECT_EQ(win::ProgramFolder(), "/");
    EXPECT_EQ(win::ExecutableFolder(), own);  // whatever VANTOR_HOME says
}

TEST(ProgramFolder, ProgramFileIsTheExecutablesNameInTheProgramFolder) {
    char executable[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    ASSERT_GT(length, 0);
    std::string own(executable, static_cast<std::size_t>(length));

    ScopedEnvironment home("VANTOR_HOME", std::nullopt);
    EXPECT_EQ(win::ProgramFile(), own);
    home.Set("/srv/vantor/");
    EXPECT_EQ(win::ProgramFile(), "/srv/vantor" + own.substr(own.rfind('/')));
    home.Set("/");
    // With VANTOR_HOME "/" the joined result is "/" plus the name, because the substring keeps the
    // name's leading slash.
    EXPECT_EQ(win::ProgramFile(), own.substr(own.rfind('/')));
}

}  // namespace
