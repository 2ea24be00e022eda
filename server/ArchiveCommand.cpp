#include "server/ArchiveCommand.h"

#include <utility>

#include "platform/Console.h"
#include "platform/Messages.h"

namespace {

win::WPARAM NextSerial() {
    static win::WPARAM serial = 0;
    return ++serial;
}

}  // namespace

TArchiveCommand::TArchiveCommand(TZipArchiver& Zipper, win::HWND Window, TFtpCtrlSocket* Client, std::string Sub)
    : m_zipper(Zipper), m_window(Window), m_client(Client), m_sub(std::move(Sub)), m_serial(NextSerial()) {}

TArchiveCommand::~TArchiveCommand() {
    m_stop = true;
    Finish();
}

void TArchiveCommand::Start(std::function<void(TZipArchiver&)> Work) {
    // The worker waits until everything below is in place, its own id included, so
    // that its first text is taken as its own.
    std::unique_lock<std::mutex> hold(m_mutex);
    m_worker = std::thread([this, Work = std::move(Work)] {
        { std::lock_guard<std::mutex> ready(m_mutex); }
        try {
            Work(m_zipper);
        } catch (const std::exception& error) {
            Add(false, error.what());
        }
        win::PostMessage(m_window, WM_ARCHIVE_DONE, m_serial, 0);
    });
    m_workerId = m_worker.get_id();
    // The box handler is the process's: texts shown on the worker are this command's,
    // those of the loop's thread (a dialog of the administrator) go where they went.
    m_savedHandler = SetShowMessageHandler([this](const std::string& text) {
        if (std::this_thread::get_id() == m_workerId) {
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
        if (m_stop) m_zipper.SetCancel(true);
    };
}

void TArchiveCommand::Finish() {
    if (!m_worker.joinable()) return;
    m_worker.join();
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
    if (!m_textsPosted) m_textsPosted = win::PostMessage(m_window, WM_ARCHIVE_TEXTS, m_serial, 0);
}
