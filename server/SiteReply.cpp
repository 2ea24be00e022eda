/*
 * Builds a SITE command's success line, and for a failure picks its reply by the type of what was
 * raised.
 */
#include "server/SiteReply.h"

std::string SiteSuccessReply(const std::string& Sub) {
    return "230 SITE " + Sub + " command successful!";
}

std::string SiteFailureReply(std::exception_ptr Failure, const std::function<std::string(const std::string&)>& Shown) {
    try {
        std::rethrow_exception(Failure);
    } catch (const ESiteReply& reply) {
        return reply.Message();
    } catch (const std::exception& error) {
        // Shown restates a message that names real folders; an empty function leaves the message
        // as it is.
        return "500 " + (Shown ? Shown(error.what()) : std::string(error.what()));
    } catch (...) {
        return "500 The command failed.";
    }
}
