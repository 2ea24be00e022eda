// One SITE command whose work runs on a worker thread (a file copied, an archive made
// or unpacked): the loop goes on serving every client meanwhile, and the client who
// asked waits for its answer, its next commands held by the engine until it is sent
// (TFtpServer::DeferAnswer). When the work has returned, WM_SITE_WORK_DONE comes to the
// window with the command's serial number, which tells this command's end from an
// earlier one's.
//
// The main window owns the command, one of each kind at a time; destroying it asks the
// work to stop (work that looks at Stopping()) and waits for the worker.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/WinTypes.h"

class TFtpCtrlSocket;

constexpr win::UINT WM_SITE_WORK_DONE = win::WM_USER + 3;

class TSiteWork {
public:
    TSiteWork(win::HWND Window, TFtpCtrlSocket* Client, std::string Sub);
    virtual ~TSiteWork();
    TSiteWork(const TSiteWork&) = delete;
    TSiteWork& operator=(const TSiteWork&) = delete;

    // Runs Work on the worker thread; what it returns is the answer. An error it raises
    // ends the work with an empty answer and its message in Failure().
    void Start(std::function<std::string()> Work);
    // Waits for the worker (at once after WM_SITE_WORK_DONE).
    void Join();
    // After Join.
    const std::string& Answer() const { return m_answer; }
    const std::string& Failure() const { return m_failure; }

    void RequestStop() { m_stop = true; }
    bool Stopping() const { return m_stop; }
    // Whether the calling thread is this command's worker.
    bool OnWorker() const { return std::this_thread::get_id() == m_workerId; }

    win::HWND Window() const { return m_window; }
    win::WPARAM Serial() const { return m_serial; }
    const std::string& Sub() const { return m_sub; }
    // The client that waits for the answer; nullptr once it has gone.
    TFtpCtrlSocket* Client() const { return m_client; }
    void ForgetClient() { m_client = nullptr; }

private:
    win::HWND m_window;
    TFtpCtrlSocket* m_client;
    std::string m_sub;
    win::WPARAM m_serial;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    std::thread::id m_workerId;
    // Held by Start until the worker's id is known, so that the work is told as its own.
    std::mutex m_starting;
    std::string m_answer;
    std::string m_failure;
};
