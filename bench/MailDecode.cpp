// Decode time of large mail messages: a multipart message whose body text and one
// base64 attachment together make up the given size, read by the message decoder.
//   build/bench/mail_decode [MB...]   (default: 2 16 64)
// Prints one row per size: the size, the best and the median of five decodes, and MB/s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mail/msmime.h"
#include "mail/msmsg.h"

namespace {

// Half the bytes as body lines of 70 characters, half as an attachment's base64 lines.
std::string MakeMessage(std::size_t bytes) {
    std::string text =
        "From: a@example.com\r\nTo: b@example.com\r\nSubject: large\r\nMime-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"12345678\"\r\n\r\n--12345678\r\n"
        "Content-Type: text/plain; charset=\"us-ascii\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
    const std::string bodyLine = std::string(70, 'b') + "\r\n";
    while (text.size() < bytes / 2) text += bodyLine;
    text += "\r\n--12345678\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
            "Content-Transfer-Encoding: Base64\r\n\r\n";
    const std::string dataLine = EncodeBase64Line(std::string(57, '\x5a')) + "\r\n";
    while (text.size() < bytes) text += dataLine;
    return text + "\r\n--12345678--\r\n";
}

double DecodeSeconds(const std::string& text) {
    TMemoryStream input;
    input.WriteBuffer(text.data(), text.size());
    input.SetPosition(0);
    TmxMessage message(nullptr);
    auto start = std::chrono::steady_clock::now();
    message.LoadFromStream(input);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (message.Attachments().Count() != 1) {
        std::fprintf(stderr, "decode failed: %d attachments\n", message.Attachments().Count());
        std::exit(1);
    }
    return took.count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {2, 16, 64};
    std::printf("| message | best | median of 5 | MB/s (best) |\n|---|---|---|---|\n");
    for (int mb : sizes) {
        std::string text = MakeMessage(static_cast<std::size_t>(mb) << 20);
        std::vector<double> runs;
        for (int round = 0; round < 5; ++round) runs.push_back(DecodeSeconds(text));
        std::sort(runs.begin(), runs.end());
        std::printf("| %d MB | %.3f s | %.3f s | %.0f |\n", mb, runs.front(), runs[2], mb / runs.front());
        std::fflush(stdout);
    }
}
