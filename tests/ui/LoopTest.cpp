// The one loop: a modal form's loop ends on ModalResult while socket events, posted
// messages and timers keep being served; posted messages reach controls through their
// handles; hooks run in front of a control's procedure.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <chrono>
#include <cstdlib>

#include <cstring>

#include "platform/WinSock.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ExtCtrls.h"
#include "ui/Dialogs.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace {

constexpr win::UINT WM_LISTENER = win::WM_USER + 1;
constexpr win::UINT WM_SERVER = win::WM_USER + 2;
constexpr win::UINT WM_CLIENT = win::WM_USER + 3;
constexpr int kChunks = 5;
constexpr int kChunkSize = 1000;

// A loopback pair driven by window messages: the client sends a chunk on every timer
// tick, the server counts what it receives and ends the modal form when all is there.
struct Loopback {
    win::HWND window = 0;
    win::SOCKET listener = win::INVALID_SOCKET, server = win::INVALID_SOCKET, client = win::INVALID_SOCKET;
    int sent = 0, received = 0;
    TCustomForm* form = nullptr;

    static win::LRESULT Procedure(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
        auto* self = reinterpret_cast<Loopback*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
        if (!self) return 0;
        if (msg == WM_LISTENER && win::WSAGETSELECTEVENT(lParam) == win::FD_ACCEPT) {
            self->server = win::accept(self->listener, nullptr, nullptr);
            win::WSAAsyncSelect(self->server, hwnd, WM_SERVER, win::FD_READ | win::FD_CLOSE);
        } else if (msg == WM_SERVER && win::WSAGETSELECTEVENT(lParam) == win::FD_READ) {
            char buffer[4096];
            int n = win::recv(self->server, buffer, sizeof buffer, 0);
            if (n > 0) self->received += n;
            if (self->received == kChunks * kChunkSize) self->form->SetModalResult(mrOk);
        } else if (msg == win::WM_TIMER && wParam == 1 && self->sent < kChunks) {
            char chunk[kChunkSize];
            std::memset(chunk, 'x', sizeof chunk);
            if (win::send(self->client, chunk, sizeof chunk, 0) == kChunkSize) ++self->sent;
        } else if (msg == win::WM_TIMER && wParam == 2) {
            self->form->SetModalResult(mrAbort);  // the watchdog
        }
        return 0;
    }
};

TEST(Loop, ModalFormKeepsServingSocketsUntilModalResult) {
    EnsureApplication();
    win::WSADATA data;
    ASSERT_EQ(win::WSAStartup(0x0101, &data), 0);
    win::WNDCLASS windowClass;
    windowClass.lpfnWndProc = &Loopback::Procedure;
    windowClass.lpszClassName = "LoopbackTestWindow";
    win::RegisterClass(windowClass);
    Loopback loop;
    loop.window = win::CreateWindowEx(0, "LoopbackTestWindow", "", 0, 0, 0, 0, 0, 0, win::GetModuleInstance());
    win::SetWindowLongPtr(loop.window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(&loop));

    loop.listener = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    win::sockaddr_in address{};
    address.sin_family = win::AF_INET;
    address.sin_addr.s_addr = win::inet_addr("127.0.0.1");
    address.sin_port = 0;
    ASSERT_EQ(win::bind(loop.listener, reinterpret_cast<win::sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(win::listen(loop.listener, 5), 0);
    int length = sizeof address;
    win::getsockname(loop.listener, reinterpret_cast<win::sockaddr*>(&address), &length);
    win::WSAAsyncSelect(loop.listener, loop.window, WM_LISTENER, win::FD_ACCEPT);
    loop.client = win::socket(win::AF_INET, win::SOCK_STREAM, win::IPPROTO_TCP);
    win::WSAAsyncSelect(loop.client, loop.window, WM_CLIENT, win::FD_CONNECT);
    win::connect(loop.client, reinterpret_cast<win::sockaddr*>(&address), sizeof address);

    TForm form(nullptr);
    loop.form = &form;
    win::SetTimer(loop.window, 1, 10, nullptr);
    win::SetTimer(loop.window, 2, 10000, nullptr);
    TModalResult result = form.ShowModal();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(loop.received, kChunks * kChunkSize);
    EXPECT_FALSE(form.Visible());

    win::DestroyWindow(loop.window);
    win::closesocket(loop.client);
    win::closesocket(loop.server);
    win::closesocket(loop.listener);
    win::WSACleanup();
}

TEST(Loop, ModalLoopHonoursCloseQuery) {
    EnsureApplication();
    TForm form(nullptr);
    int asked = 0;
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    TTimer timer(nullptr);
    timer.SetInterval(5);
    timer.OnTimer = [&](TObject*) { form.SetModalResult(mrCancel); };
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);  // the first refusal kept the loop running
}

// Headless, a dialog shown through the dialog service is answered at once: nobody could
// close it, and the program must not wait for ever.
TEST(Loop, ADialogWithNoDisplayIsCancelledAtOnce) {
    EnsureApplication();
    ASSERT_TRUE(IsHeadless());
    TForm form(nullptr);
    form.SetCaption("Wizard");
    int shows = 0;
    form.OnShow = [&](TObject*) { ++shows; };
    EXPECT_EQ(ShowModalDialog(form), mrCancel);
    EXPECT_EQ(shows, 0);
    EXPECT_FALSE(form.Visible());
}

// Headless, a message box is answered with its default button and its caption and text
// go to standard error, as UTF-8 like the rest of what the program writes there (the
// text itself is code page 1252), its line breaks as a terminal shows them.
TEST(Loop, AMessageBoxWithNoDisplayWritesItsTextAsUtf8) {
    EnsureApplication();
    ASSERT_TRUE(IsHeadless());
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(::dup2(ends[1], STDERR_FILENO), 0);
    ::close(ends[1]);
    const int answer = DialogService().MessageBox("Caf\xe9 \x80 5 closed.\r\rWhy:\r\na\nb", "Vantor", MB_YESNO | MB_DEFBUTTON2);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    char buffer[128] = {};
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    ::close(ends[0]);
    EXPECT_EQ(answer, IDNO);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "Vantor: Caf\xc3\xa9 \xe2\x82\xac 5 closed.\n\nWhy:\na\nb\n");
}

// Once the program terminates, a modal form closes without asking: a refusing close
// query would otherwise keep the loop turning at full speed. Run in a child process,
// since termination is for good.
TEST(LoopDeathTest, ModalLoopEndsWhenTheProgramTerminates) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EnsureApplication();
            TForm form(nullptr);
            int asked = 0;
            form.OnCloseQuery = [&](TObject*, bool& canClose) {
                canClose = false;
                if (++asked > 1000) std::exit(2);  // spinning against the refusal
            };
            TTimer timer(nullptr);
            timer.SetInterval(5);
            timer.OnTimer = [&](TObject*) { Application->Terminate(); };
            std::exit(form.ShowModal() == mrCancel ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A message box runs the toolkit's own loop; the program's end (a SIGTERM closing the
// main window) ends it too, with nobody at the screen to press its button.
TEST(LoopDeathTest, AToolkitLoopEndsWhenTheProgramTerminates) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(20);  // a box that never closes fails the test instead of hanging it
            EnsureApplication();
            TTimer timer(nullptr);
            timer.SetInterval(5);
            timer.OnTimer = [&](TObject*) { Application->Terminate(); };
            QMessageBox box;
            box.setText("waiting");
            box.exec();
            std::exit(Application->Terminated() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Clients may hold every descriptor the process may have. The toolkit paints large
// images on threads of its pool, and a pool thread that started then (its event loop
// needs a descriptor) ended the process. Run in a process of its own, which gives up its
// descriptors for good.
TEST(LoopDeathTest, LargeImagesArePaintedWhenNoDescriptorIsLeft) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EnsureApplication();
            const int lowestFree = ::dup(0);
            ::close(lowestFree);
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(lowestFree);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            if (::dup(0) != -1) std::exit(2);  // descriptors left after all
            // A custom-painted control's picture, as the bridge paints it on its widget.
            QImage source(1600, 1200, QImage::Format_ARGB32);
            source.fill(Qt::red);
            QImage target(1600, 1200, QImage::Format_RGB32);
            for (int round = 0; round < 3; ++round) {
                QPainter painter(&target);
                painter.drawImage(0, 0, source);
            }
            std::exit(target.pixel(800, 600) == qRgb(255, 0, 0) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Loop, PostedMessagesReachTheControlThroughItsHandle) {
    EnsureApplication();
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    std::vector<int> order;
    edit->AddMessageHook([&](TMessage& m, const TWndMethod& next) {
        if (m.Msg == win::WM_USER + 7) order.push_back(1);
        next(m);
    });
    int late = edit->AddMessageHook([&](TMessage& m, const TWndMethod& next) {
        if (m.Msg == win::WM_USER + 7) {
            order.push_back(2);
            m.Result = 42;
            if (m.WParam == 1) return;  // handled: the earlier hook and the control never see it
        }
        next(m);
    });
    bool reached = false;
    TWndMethod previous = edit->WindowProc;
    edit->WindowProc = [&](TMessage& m) {
        if (m.Msg == win::WM_USER + 7) reached = true;
        previous(m);
    };
    win::PostMessage(edit->Handle(), win::WM_USER + 7, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return reached; }));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    order.clear();
    reached = false;
    EXPECT_EQ(win::SendMessage(edit->Handle(), win::WM_USER + 7, 1, 0), 42);
    EXPECT_EQ(order, (std::vector<int>{2}));
    EXPECT_FALSE(reached);
    edit->RemoveMessageHook(late);
    win::SendMessage(edit->Handle(), win::WM_USER + 7, 1, 0);
    EXPECT_TRUE(reached);
    // A message posted to a freed control's window is dropped.
    win::HWND handle = edit->Handle();
    delete edit;
    win::PostMessage(handle, win::WM_USER + 7, 0, 0);
    Application->ProcessMessages();
    EXPECT_FALSE(win::IsWindow(handle));
}

TEST(Loop, ARepeatTimerWaitsItsFirstPauseThenRepeatsUntilTheActionFails) {
    EnsureApplication();
    using Clock = std::chrono::steady_clock;
    std::vector<std::string> errors;
    TExceptionEvent previous = Application->OnException;
    Application->OnException = [&](TObject*, const Exception& e) { errors.push_back(e.Message()); };
    std::vector<Clock::time_point> ticks;
    std::vector<unsigned> intervals;
    TRepeatTimer timer(nullptr, [&](TObject* sender) {
        ticks.push_back(Clock::now());
        intervals.push_back(static_cast<TTimer*>(sender)->Interval());
        if (ticks.size() == 3) throw Exception("stuck");
    });
    EXPECT_FALSE(timer.Enabled());
    const Clock::time_point start = Clock::now();
    timer.Start(150, 20);
    const bool failed = PumpUntil([&] { return !errors.empty(); });
    Application->OnException = previous;
    ASSERT_TRUE(failed);
    EXPECT_EQ(errors, std::vector<std::string>{"stuck"});
    EXPECT_GE(ticks[0] - start, std::chrono::milliseconds(150));
    EXPECT_GE(ticks[2] - ticks[0], std::chrono::milliseconds(40));
    EXPECT_EQ(intervals, (std::vector<unsigned>{20, 20, 20}));
    EXPECT_FALSE(timer.Enabled());  // the failing action is not repeated
}

TEST(Loop, ClickOnAWindowlessChildIsRoutedByItsParent) {
    EnsureApplication();
    TForm form(nullptr);
    form.SetClientSize(200, 100);
    auto* box = new TPaintBox(&form);
    box->SetParent(&form);
    box->SetBounds(50, 20, 40, 30);
    int clicks = 0;
    TPoint where;
    box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { where = Point(x, y); };
    box->OnClick = [&](TObject*) { ++clicks; };
    form.Show();
    ClickWidget(&form, 60, 25);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(where, Point(10, 5));
    ClickWidget(&form, 10, 10);  // outside the child
    EXPECT_EQ(clicks, 1);
}

TEST(Loop, AlignedChildrenShareTheClientArea) {
    EnsureApplication();
    TForm form(nullptr);
    form.SetClientSize(300, 200);
    auto* top = new TPanel(&form);
    top->SetParent(&form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    auto* bottom = new TPanel(&form);
    bottom->SetParent(&form);
    bottom->SetHeight(20);
    bottom->SetAlign(alBottom);
    auto* client = new TPanel(&form);
    client->SetParent(&form);
    client->SetAlign(alClient);
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 30));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 180, 300, 200));
    EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 300, 180));
    form.SetClientSize(400, 250);
    EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 400, 230));
}

}  // namespace
