// What a SITE command raised, as its client is answered: a reply raised as one stands,
// every other failure (std::bad_alloc included) is "500 " and its message, with the
// folders in it as the client sees them.
#include "server/SiteReply.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

TEST(SiteReplyTest, AFailureIsAnsweredAsItsKindSays) {
    const auto shown = [](const std::string& text) {
        return text == "Cannot open file /srv/ftp/a.zip" ? "Cannot open file /a.zip" : text;
    };
    struct Case {
        std::exception_ptr failure;
        const char* reply;
    };
    const Case cases[] = {
        {std::make_exception_ptr(ESiteReply("501 Permission denied!")), "501 Permission denied!"},
        // A reply raised as one is whole already: nothing in it is named again.
        {std::make_exception_ptr(ESiteReply("550 Cannot open file /srv/ftp/a.zip")),
         "550 Cannot open file /srv/ftp/a.zip"},
        // A message that merely starts with a code is no reply.
        {std::make_exception_ptr(Exception("550 looks like a reply")), "500 550 looks like a reply"},
        {std::make_exception_ptr(Exception("Cannot open file /srv/ftp/a.zip")), "500 Cannot open file /a.zip"},
        {std::make_exception_ptr(std::bad_alloc()), "500 std::bad_alloc"},
        {std::make_exception_ptr(42), "500 The command failed."},
    };
    for (const Case& c : cases) EXPECT_EQ(SiteFailureReply(c.failure, shown), c.reply);
    EXPECT_EQ(SiteFailureReply(std::make_exception_ptr(std::runtime_error("disk gone"))), "500 disk gone");
}

}  // namespace
