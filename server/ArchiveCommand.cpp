#include "server/ArchiveCommand.h"

#include <utility>

#include "platform/Console.h"
#include "platform/Messages.h"

TArchiveCommand::TArchiveCommand(TZipArchiver& Zipper, win::HWND Window, TFtpCtrlSocket* Client, std::string Sub)
    : TSiteWork(Window, Client, std::move(Sub)), m_zipper(Zipper) {}

TArchiveCommand::~TArchiveCommand() {
    RequestStop();
    Finish();
}

void TArchiveCommand::Start(std::function<void(TZipArchiver&)> Work) {
    // The box handler is the process's: texts shown on the worker are this command's,
    // those of the loop's thread (a dialog of the administrator) go where they went.
    // Set before the worker runs; it knows its thread once the worker has started.
    m_savedHandler = SetShowMessageHandler([this](const std::string& text) {
        if (OnWorker()) {
            Add(false, text);
        } else if (m_savedHandler) {
            m_savedHandler(text);
        } else {
            win::WriteConsoleLine(win::TStandardStream::Error, text);  // as with no handler
        }
    });
    m_savedOnMessage = m_zipper.OnMessage;
    m_zipper.OnMessage = [this](TObject*, int code, const std::string& text) {
        if (code != ZipErrNone) Add(true, text);
    };
    // The library asks after each block whether to go on: a window that closes stops it.
    m_savedOnProgress = m_zipper.OnProgress;
    m_zipper.OnProgress = [this](TObject*, ProgressType, const std::string&, int) {
        if (Stopping()) m_zipper.SetCancel(true);
    };
    m_started = true;
    TSiteWork::Start([this, Work = std::move(Work)] {
        try {
            Work(m_zipper);
            // Taken only from a call this work made: after an error (a damaged archive
            // raises in its scan, before any call) the count stays 0.
            m_resultCount = m_zipper.ResultCount();
        } catch (const std::exception& error) {
            Add(false, error.what());
        }
        return std::string();
    });
}

void TArchiveCommand::Finish() {
    Join();
    if (!m_started) return;
    m_started = false;
    m_zipper.OnProgress = std::move(m_savedOnProgress);
    m_zipper.OnMessage = std::move(m_savedOnMessage);
    SetShowMessageHandler(std::move(m_savedHandler));
}

std::vector<TArchiveCommand::TText> TArchiveCommand::TakeTexts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_textsPosted = false;
    return std::exchange(m_texts, {});
}

void TArchiveCommand::Add(bool FromLibrary, const std::string& Text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string& first = FromLibrary ? m_firstLibraryText : m_firstComponentText;
    if (first.empty()) first = Text;
    m_texts.push_back({FromLibrary, Text});
    // One message for any number of texts: the loop takes them all at once.
    if (!m_textsPosted) m_textsPosted = win::PostMessage(Window(), WM_ARCHIVE_TEXTS, Serial(), 0);
}
