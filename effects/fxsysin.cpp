/*
 * Answers the library's system queries from the platform's constants and calls.
 */
#include "effects/fxsysin.h"

#include "platform/SystemInfo.h"

int DisplayColorBits() {
    return win::kScreenBitsPerPixel;
}

std::string GetLoginUserName() {
    std::string name;
    return win::GetUserName(name) ? name : std::string("unknown");
}
