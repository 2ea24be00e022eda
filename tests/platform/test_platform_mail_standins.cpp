#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "platform/FileSystem.h"
#include "platform/Library.h"
#include "platform/Messages.h"
#include "platform/MimeTable.h"
#include "platform/RegisteredMessages.h"
#include "platform/TempFiles.h"
#include "platform/WinSockLookup.h"
#include "platform/WinsockLibrary.h"

namespace {

TEST(WinsockLibrary, LoadsUnderItsNameWithEveryEntryPoint) {
    win::RegisterWinsockLibrary();
    win::HMODULE module = win::LoadLibrary("WSOCK32.DLL");
    ASSERT_NE(module, 0u);
    for (const char* name : {"closesocket", "connect", "htons", "inet_addr", "recv", "send", "socket",
                             "gethostbyname", "gethostname", "getservbyname", "WSAStartup", "WSACleanup",
                             "WSAGetLastError", "WSAIsBlocking", "WSACancelBlockingCall",
                             "WSAAsyncGetServByName", "WSAAsyncGetHostByName", "WSACancelAsyncRequest",
                             "WSAAsyncSelect"})
        EXPECT_NE(win::GetProcAddress(module, name), nullptr) << name;
    // An unknown entry name yields null while the known ones above resolve.
    EXPECT_EQ(win::GetProcAddress(module, "NoSuchCall"), nullptr);
    // Calling htons through the looked-up pointer and comparing with the direct call shows the
    // entry point is the same function.
    auto* htonsEntry = reinterpret_cast<win::u_short (*)(win::u_short)>(win::GetProcAddress(module, "htons"));
    EXPECT_EQ(htonsEntry(0x1234), win::htons(0x1234));
    win::FreeLibrary(module);
}

struct Reply {
    win::UINT message = 0;
    win::WPARAM handle = 0;
    win::LPARAM lParam = 0;
};
Reply g_reply;

// Only application messages (WM_USER and up) are recorded, which is where the lookup reply is
// posted; everything else goes to DefWindowProc.
win::LRESULT RecordingProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message >= win::WM_USER) {
        // wParam carries the task handle and lParam the error, which the tests read with
        // WSAGETASYNCERROR.
        g_reply = Reply{message, wParam, lParam};
        return 0;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

struct LookupFixture : ::testing::Test {
    win::HWND window = 0;
    win::WSADATA data{};
    LookupFixture() {
        win::WSAStartup(0x0101, &data);
        win::WNDCLASS windowClass;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "LookupTestWindow";
        win::RegisterClass(windowClass);
        window = win::CreateWindowEx(0, "LookupTestWindow", "", 0, 0, 0, 0, 0, 0, 0);
        // g_reply is global and PumpUntilReply stops on a nonzero message, so a reply left by an
        // earlier test must be cleared here.
        g_reply = Reply{};
    }
    ~LookupFixture() override {
        win::DestroyWindow(window);
        win::WSACleanup();
    }
    void PumpUntilReply() {
        // Bounded at 1000 rounds so that a reply that never comes fails the expectations instead
        // of hanging the test.
        for (int i = 0; i < 1000 && g_reply.message == 0; ++i) {
            win::MSG msg;
            while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
        }
    }
};

TEST_F(LookupFixture, ServiceLookUpPostsTheEntry) {
    char buffer[1024];
    win::HANDLE task = win::WSAAsyncGetServByName(window, win::WM_USER + 9, "smtp", "tcp", buffer, sizeof buffer);
    ASSERT_NE(task, 0u);
    PumpUntilReply();
    EXPECT_EQ(g_reply.message, win::WM_USER + 9);
    EXPECT_EQ(g_reply.handle, task);
    EXPECT_EQ(win::WSAGETASYNCERROR(g_reply.lParam), 0);
    win::servent entry;
    // The reply places a servent at the start of the buffer; s_port is in network order, so smtp's
    // 25 is read through ntohs.
    std::memcpy(&entry, buffer, sizeof entry);
    EXPECT_EQ(win::ntohs(static_cast<win::u_short>(entry.s_port)), 25);
    EXPECT_STREQ(entry.s_name, "smtp");

    g_reply = Reply{};
    // An unknown service still posts a reply, with WSANO_DATA in the error half of lParam.
    win::WSAAsyncGetServByName(window, win::WM_USER + 9, "no-such-service-here", "tcp", buffer, sizeof buffer);
    PumpUntilReply();
    EXPECT_EQ(win::WSAGETASYNCERROR(g_reply.lParam), win::WSANO_DATA);
}

TEST_F(LookupFixture, HostNameFitsOrFails) {
    char name[256];
    ASSERT_EQ(win::gethostname(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // A one-byte buffer cannot hold a non-empty name and its terminator, so the call fails with
    // WSAEFAULT.
    char tiny[1];
    EXPECT_EQ(win::gethostname(tiny, sizeof tiny), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAEFAULT);
    // No blocking call is under way here, so there is nothing to cancel and the cancel call fails.
    EXPECT_EQ(win::WSAIsBlocking(), 0);
    EXPECT_EQ(win::WSACancelBlockingCall(), win::SOCKET_ERROR);
}

TEST(MimeTable, TypesByExtension) {
    // Matching ignores case and a leading dot: ".PDF" and "png" both resolve, while unknown and
    // empty extensions give an empty string.
    EXPECT_EQ(win::ContentTypeOfExtension(".PDF"), "application/pdf");
    EXPECT_EQ(win::ContentTypeOfExtension("png"), "image/png");
    EXPECT_EQ(win::ContentTypeOfExtension(".nosuchextension"), "");
    EXPECT_EQ(win::ContentTypeOfExtension(""), "");
}

TEST(TempFiles, NamesAreNewFilesWithThePrefix) {
    std::string folder = win::GetTempPath();
    EXPECT_EQ(folder.back(), '/');
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        std::string name;
        ASSERT_NE(win::GetTempFileName(folder, "msx", 0, name), 0u);
        EXPECT_TRUE(std::filesystem::exists(name));
        // rfind from position 0 only finds the prefix at the very start, so a result of 0 means
        // the file name begins with "msx".
        EXPECT_EQ(std::filesystem::path(name).filename().string().rfind("msx", 0), 0u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
        EXPECT_TRUE(win::DeleteFile(name));
        // The second delete fails because the first already removed the file.
        EXPECT_FALSE(win::DeleteFile(name));
    }
}

TEST(RegisteredMessages, SameNameSameNumber) {
    win::UINT first = win::RegisterWindowMessage("SomeEvent");
    // Registered numbers start at 0xC000, names match regardless of case, and the empty name gets
    // 0.
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(win::RegisterWindowMessage("someevent"), first);
    EXPECT_NE(win::RegisterWindowMessage("OtherEvent"), first);
    EXPECT_EQ(win::RegisterWindowMessage(""), 0u);
}

}  // namespace
