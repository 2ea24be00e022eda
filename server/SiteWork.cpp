/*
 * Runs one SITE command's work on the pool, then turns its outcome into a reply and hands it to
 * Ended on the loop.
 */
#include "server/SiteWork.h"

#include <utility>

#include "server/SiteReply.h"

TSiteWork::TSiteWork(TFtpCtrlSocket* Client, std::string Sub, TWork Work)
    : m_client(Client), m_sub(std::move(Sub)), m_work(std::move(Work)) {}

void TSiteWork::Start(TEnded Ended) {
    m_ended = std::move(Ended);
    // All three callbacks capture this, so the object must outlive the pool's delivery; the work
    // writes m_reply on a pool thread.
    win::WorkPool::Instance().Submit([this](const win::WorkPool::StopToken& stop) { m_reply = m_work(stop); },
                                     [this](std::exception_ptr failure) { End(failure); }, [this] { Interrupt(); });
}

void TSiteWork::End(std::exception_ptr Failure) {
    // Over runs before the reply is built and before Ended can free the object.
    Over();
    const std::string reply =
        Failure ? SiteFailureReply(Failure, [this](const std::string& text) { return Shown(text); }) : m_reply;
    // The last use of this object: the one who started it may free it now.
    const TEnded ended = std::move(m_ended);
    ended(reply, !Failure);
}
