#include "server/SiteWork.h"

#include <exception>
#include <utility>

#include "platform/Messages.h"

namespace {

// Serial numbers of every kind of work come from one count (on the loop's thread), so
// a message never ends another kind's command.
win::WPARAM NextSerial() {
    static win::WPARAM serial = 0;
    return ++serial;
}

}  // namespace

TSiteWork::TSiteWork(win::HWND Window, TFtpCtrlSocket* Client, std::string Sub)
    : m_window(Window), m_client(Client), m_sub(std::move(Sub)), m_serial(NextSerial()) {}

TSiteWork::~TSiteWork() {
    RequestStop();
    Join();
}

void TSiteWork::Start(std::function<std::string()> Work) {
    std::lock_guard<std::mutex> hold(m_starting);
    m_worker = std::thread([this, Work = std::move(Work)] {
        { std::lock_guard<std::mutex> ready(m_starting); }
        try {
            m_answer = Work();
        } catch (const std::exception& error) {
            m_failure = error.what();
        }
        win::PostMessage(m_window, WM_SITE_WORK_DONE, m_serial, 0);
    });
    m_workerId = m_worker.get_id();
}

void TSiteWork::Join() {
    if (m_worker.joinable()) m_worker.join();
}
