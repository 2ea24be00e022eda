#include "mail/MailStreams.h"

void WriteString(TStream& stream, const std::string& text) {
    stream.WriteBuffer(text.data(), text.size());
}

std::string ReadAll(TStream& stream) {
    std::int64_t position = stream.Position();
    stream.SetPosition(0);
    std::string data;
    char buffer[65536];
    for (std::size_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;) data.append(buffer, got);
    stream.SetPosition(position);
    return data;
}

std::string MemoryText(const TMemoryStream& stream) {
    // Size() only reads the length; it is not const in the stream's interface.
    std::int64_t size = const_cast<TMemoryStream&>(stream).Size();
    return std::string(stream.Memory(), static_cast<std::size_t>(size));
}
