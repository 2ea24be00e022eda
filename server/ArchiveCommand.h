// One SITE ZIP or UNZIP at work. The archive component is the main window's one and
// only (Zipper): a command holds it from the first property it sets to the end of the
// library's call, and no other command may take it meanwhile. The work runs on the
// worker thread of TSiteWork.
//
// What the component and its library say on the worker comes back to the loop through
// posted messages: WM_ARCHIVE_TEXTS when texts wait to be taken, WM_SITE_WORK_DONE once
// the work has returned. The component shows its own texts in a box, which on the
// server's screen would wait for someone to close it; for the time of the command they
// are taken here instead, with the library's error messages beside them.
//
// The main window owns the command; its destructor asks the library to stop and waits
// for the worker.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "archive/ZipArch.h"
#include "server/SiteWork.h"
#include "ui/Dialogs.h"

constexpr win::UINT WM_ARCHIVE_TEXTS = win::WM_USER + 2;

class TArchiveCommand : public TSiteWork {
public:
    // A text of the command: the component's own, or one of the library's errors.
    struct TText {
        bool FromLibrary = false;
        std::string Text;
    };

    TArchiveCommand(TZipArchiver& Zipper, win::HWND Window, TFtpCtrlSocket* Client, std::string Sub);
    ~TArchiveCommand() override;

    // Runs Work with the component on the worker thread. An error it raises (the entry
    // scan's stream errors) is one of the component's texts.
    void Start(std::function<void(TZipArchiver&)> Work);
    // Waits for the worker (at once after WM_SITE_WORK_DONE) and gives the component back.
    void Finish();
    // The texts that came since the last call, in order.
    std::vector<TText> TakeTexts();

    // The first of each kind of text, for the reply.
    const std::string& FirstLibraryText() const { return m_firstLibraryText; }
    const std::string& FirstComponentText() const { return m_firstComponentText; }
    // How many files this command's library call handled (after Finish); 0 when the
    // work ended before the call or without one. Never the component's count of an
    // earlier command, which the component keeps until its next call.
    int ResultCount() const { return m_resultCount; }

private:
    // On the worker thread.
    void Add(bool FromLibrary, const std::string& Text);

    TZipArchiver& m_zipper;
    TShowMessageHandler m_savedHandler;
    TZipMessageEvent m_savedOnMessage;
    TProgressEvent m_savedOnProgress;
    bool m_started = false;
    int m_resultCount = 0;
    std::mutex m_mutex;  // guards what follows, shared with the worker
    std::vector<TText> m_texts;
    bool m_textsPosted = false;
    std::string m_firstLibraryText;
    std::string m_firstComponentText;
};
