// One SITE ZIP or UNZIP at work, on the work pool (SiteWork.h). The archive component is
// the main window's one and only (Zipper): a command holds it from its creation to its
// end on the loop, and no other command may take it meanwhile.
//
// The component shows its own texts in a box, which on the server's screen would wait
// for someone to close it: for the time of the command they go to the command's own
// sink (the component's TextSink), with the library's error messages beside them. Each
// goes to the activity log as it comes (handed to the loop), and the first of each kind
// is the reason that the reply gives.
// Once the work is asked to stop (the program ends), so is the component: its entry scan
// stops before its next block, and its library is answered "stop" at its next one.
//
// The main window owns the command; it is made and ended on the loop's thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "archive/ZipArch.h"
#include "server/SiteWork.h"

class TArchiveCommand : public TSiteWork {
public:
    // What the command does with the component, on the pool's thread.
    using TZipWork = std::function<void(TZipArchiver& Zipper)>;
    // Where each text goes, on the loop.
    using TLog = std::function<void(const std::string& Text)>;
    // Real folders (each spelling) and the client's name for each, the deepest first.
    using TShownFolders = std::vector<std::pair<std::string, std::string>>;

    TArchiveCommand(TZipArchiver& Zipper, TFtpCtrlSocket* Client, std::string Sub, TShownFolders Folders,
                    TZipWork Work, TLog Log);
    ~TArchiveCommand() override;

protected:
    void Interrupt() override;
    void Over() override;
    std::string Shown(const std::string& Text) const override;

private:
    // The work: Work with the component, then the reply from its count and first texts.
    std::string Run(const TZipWork& Work);
    // On the pool's thread: one text of the component (FromLibrary false) or the library.
    void Add(bool FromLibrary, const std::string& Text);
    // On the loop: the texts that came since the last call, into the log.
    void LogTexts();
    // The component's events, text sink and stop request as they were before the
    // command.
    void GiveBack();

    TZipArchiver& m_zipper;
    const TShownFolders m_folders;
    const TLog m_log;
    TZipTextSink m_savedTextSink;
    TZipMessageEvent m_savedOnMessage;
    bool m_holding = true;  // the component's events are this command's
    // On the pool's thread only.
    std::string m_firstLibraryText;
    std::string m_firstComponentText;
    std::mutex m_mutex;  // guards what follows, shared with the loop
    std::vector<std::string> m_texts;
    bool m_textsHanded = false;
};
