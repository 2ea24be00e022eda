// One SITE command whose work runs off the loop, on the work pool (a file copied, an
// archive made or unpacked): the loop goes on serving every client meanwhile, and the
// client who asked waits for its reply, its next commands held by the engine until the
// reply is sent (TFtpServer::DeferAnswer). The work looks at its stop token between its
// steps, or is interrupted where it cannot (Interrupt), so a program that ends stops it
// within a second.
//
// The work gives back its reply when it succeeds and raises when it fails, as the
// commands on the loop do (SiteReply.h): whatever it raises becomes the reply,
// std::bad_alloc included, and never reaches the process. Its end comes back to the loop
// as the pool's Done, which hands the reply to the one who started it.
//
// The main window's queue of SITE work (SiteWorkQueue.h) owns the command, from before
// Start until its end has come back. The work uses what the command (and the window) holds: the program's
// end stops the pool (WorkPool::Stop) before the window goes. Every call belongs to the
// loop's thread; the work alone runs on a pool thread.
#pragma once

#include <functional>
#include <string>

#include "platform/WorkPool.h"

class TFtpCtrlSocket;

class TSiteWork {
public:
    // The work, on a pool thread: the reply of a success, or it raises.
    using TWork = std::function<std::string(const win::WorkPool::StopToken& Stop)>;
    // The end, on the loop: the reply for the client, and whether the work did what it
    // was asked (it raised nothing). The command may be freed inside.
    using TEnded = std::function<void(const std::string& Reply, bool Succeeded)>;

    TSiteWork(TFtpCtrlSocket* Client, std::string Sub, TWork Work);
    virtual ~TSiteWork() = default;
    TSiteWork(const TSiteWork&) = delete;
    TSiteWork& operator=(const TSiteWork&) = delete;

    // Runs the work on the pool; Ended comes once it is over (never after WorkPool::Stop).
    void Start(TEnded Ended);

    const std::string& Sub() const { return m_sub; }
    // The client that waits for the reply; nullptr once it has gone.
    TFtpCtrlSocket* Client() const { return m_client; }
    void ForgetClient() { m_client = nullptr; }

protected:
    // On the loop, while the work runs and is asked to stop: for a work that spends its
    // time in a call that does not see the stop token.
    virtual void Interrupt() {}
    // On the loop, once the work is over and before Ended: what the command gives back.
    virtual void Over() {}
    // A text of a failure as its client may see it (the real folders it names said as
    // the client names them).
    virtual std::string Shown(const std::string& Text) const { return Text; }

private:
    void End(std::exception_ptr Failure);

    TFtpCtrlSocket* m_client;
    const std::string m_sub;
    TWork m_work;
    TEnded m_ended;
    // Written by the work, read on the loop once the pool has delivered its end.
    std::string m_reply;
};
