// One SITE ZIP or UNZIP at work. The archive component is the main window's one and
// only (Zipper): a command holds it from the first property it sets to the end of the
// library's call, and no other command may take it meanwhile. The work runs on a worker
// thread, so the loop goes on serving every client while a library packs or unpacks for
// seconds; the client who asked waits for its answer (and its next commands with it).
//
// What the component and its library say on the worker comes back to the loop through
// posted messages: WM_ARCHIVE_TEXTS when texts wait to be taken, WM_ARCHIVE_DONE once
// the work has returned, each with the command's serial number. The component shows its
// own texts in a box, which on the server's screen would wait for someone to close it;
// for the time of the command they are taken here instead, with the library's error
// messages beside them.
//
// The main window owns the command; its destructor asks the library to stop and waits
// for the worker.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/ZipArch.h"
#include "platform/WinTypes.h"
#include "ui/Dialogs.h"

class TFtpCtrlSocket;

constexpr win::UINT WM_ARCHIVE_TEXTS = win::WM_USER + 2;
constexpr win::UINT WM_ARCHIVE_DONE = win::WM_USER + 3;

class TArchiveCommand {
public:
    // A text of the command: the component's own, or one of the library's errors.
    struct TText {
        bool FromLibrary = false;
        std::string Text;
    };

    TArchiveCommand(TZipArchiver& Zipper, win::HWND Window, TFtpCtrlSocket* Client, std::string Sub);
    ~TArchiveCommand();
    TArchiveCommand(const TArchiveCommand&) = delete;
    TArchiveCommand& operator=(const TArchiveCommand&) = delete;

    // Runs Work with the component on the worker thread. An error it raises (the entry
    // scan's stream errors) is one of the component's texts.
    void Start(std::function<void(TZipArchiver&)> Work);
    // Waits for the worker (at once after WM_ARCHIVE_DONE) and gives the component back.
    void Finish();
    // The texts that came since the last call, in order.
    std::vector<TText> TakeTexts();

    // Tells this command's messages from an earlier one's.
    win::WPARAM Serial() const { return m_serial; }
    const std::string& Sub() const { return m_sub; }
    // The client that waits for the answer; nullptr once it has gone.
    TFtpCtrlSocket* Client() const { return m_client; }
    void ForgetClient() { m_client = nullptr; }
    // The first of each kind of text, for the reply.
    const std::string& FirstLibraryText() const { return m_firstLibraryText; }
    const std::string& FirstComponentText() const { return m_firstComponentText; }
    // How many files the library handled (after Finish).
    int ResultCount() const { return m_zipper.ResultCount(); }

private:
    // On the worker thread.
    void Add(bool FromLibrary, const std::string& Text);

    TZipArchiver& m_zipper;
    win::HWND m_window;
    TFtpCtrlSocket* m_client;
    std::string m_sub;
    win::WPARAM m_serial;
    TShowMessageHandler m_savedHandler;
    TZipMessageEvent m_savedOnMessage;
    TProgressEvent m_savedOnProgress;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    std::thread::id m_workerId;
    std::mutex m_mutex;  // guards what follows, shared with the worker
    std::vector<TText> m_texts;
    bool m_textsPosted = false;
    std::string m_firstLibraryText;
    std::string m_firstComponentText;
};
