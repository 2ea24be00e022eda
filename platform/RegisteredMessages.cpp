/*
 * Gives each registered name its own message number, kept in a map that one mutex guards.
 */
#include "platform/RegisteredMessages.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

namespace win {

UINT RegisterWindowMessage(const std::string& name) {
    static std::mutex mutex;
    static std::unordered_map<std::string, UINT> numbers;
    if (name.empty()) return 0;
    // Names are folded to lower case, so "MyMsg" and "MYMSG" get one number.
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::lock_guard<std::mutex> lock(mutex);
    auto it = numbers.find(folded);
    if (it != numbers.end()) return it->second;
    // Numbers go out in order of first registration: 0xC000, 0xC001 and so on. Once 0x4000 names
    // are taken, a new name gets 0.
    UINT number = 0xC000u + static_cast<UINT>(numbers.size());
    if (number > 0xFFFFu) return 0;
    numbers.emplace(folded, number);
    return number;
}

}  // namespace win
