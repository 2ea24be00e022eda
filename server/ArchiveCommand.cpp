#include "server/ArchiveCommand.h"

#include "server/SiteArguments.h"
#include "server/SiteReply.h"

TArchiveCommand::TArchiveCommand(TZipArchiver& Zipper, TFtpCtrlSocket* Client, std::string Sub,
                                 TShownFolders Folders, TZipWork Work, TLog Log)
    : TSiteWork(Client, std::move(Sub),
                [this, Work = std::move(Work)](const win::WorkPool::StopToken&) { return Run(Work); }),
      m_zipper(Zipper),
      m_folders(std::move(Folders)),
      m_log(std::move(Log)) {
    // Every text of the component, and every message of its library, is this command's
    // while it holds the component: none passes through the process's message box.
    m_savedTextSink = m_zipper.TextSink();
    m_zipper.SetTextSink([this](const std::string& text) { Add(false, text); });
    m_savedOnMessage = m_zipper.OnMessage;
    m_zipper.OnMessage = [this](TObject*, int code, const std::string& text) {
        if (code != ZipErrNone) Add(true, text);
    };
}

TArchiveCommand::~TArchiveCommand() {
    // Ended without its end on the loop (the pool was stopped): the work is over all the same.
    GiveBack();
}

std::string TArchiveCommand::Run(const TZipWork& Work) {
    Work(m_zipper);
    // Every work ends with a library call, which counts from 0: the count is this one's.
    const int count = m_zipper.ResultCount();
    const std::string reply =
        ArchiveReply(Sub(), count, Shown(m_firstLibraryText), Shown(m_firstComponentText));
    if (count == 0) throw ESiteReply(reply);
    return reply;
}

void TArchiveCommand::Interrupt() {
    m_zipper.RequestStop();
}

void TArchiveCommand::Over() {
    GiveBack();
}

std::string TArchiveCommand::Shown(const std::string& Text) const {
    return ShownFoldersIn(Text, m_folders);
}

void TArchiveCommand::GiveBack() {
    if (!m_holding) return;
    m_holding = false;
    m_zipper.WithdrawStopRequest();
    m_zipper.OnMessage = std::move(m_savedOnMessage);
    m_zipper.SetTextSink(std::move(m_savedTextSink));
}

void TArchiveCommand::Add(bool FromLibrary, const std::string& Text) {
    std::string& first = FromLibrary ? m_firstLibraryText : m_firstComponentText;
    if (first.empty()) first = Text;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts.push_back(Text);
    // One call for any number of texts: the loop takes them all at once. It comes before
    // the work's end, while this command still exists.
    if (m_textsHanded) return;
    m_textsHanded = true;
    win::WorkPool::Instance().RunOnLoop([this] { LogTexts(); });
}

void TArchiveCommand::LogTexts() {
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        texts.swap(m_texts);
        m_textsHanded = false;
    }
    for (const std::string& text : texts) m_log(text);
}
