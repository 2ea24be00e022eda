#include "platform/SystemInfo.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

// A soft limit below the hard one is raised to it; the hard limit is never touched.
TEST(SystemInfoTest, TheOpenFileLimitIsRaisedToTheHardLimit) {
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max < 128 || before.rlim_max == RLIM_INFINITY) GTEST_SKIP() << "no finite hard limit to reach";
    struct rlimit lowered = before;
    lowered.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const unsigned long reached = win::RaiseOpenFileLimit();
    struct rlimit after {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(after.rlim_max, before.rlim_max);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    EXPECT_EQ(reached, after.rlim_cur);
}

}  // namespace
