// One chunk of a socket's send queue: a fixed block written at its end and sent from
// its front. The queue (TCustomWSocket) owns its chunks.
#pragma once

#include <cstddef>
#include <memory>

class TBuffer {
public:
    // A size of 0 or less means the default chunk size.
    static constexpr int DefaultSize = 1514;

    explicit TBuffer(int size);

    int BufSize() const { return m_bufSize; }
    // Changing the size keeps what is written; an empty chunk just gets a new block.
    void SetBufSize(int size);

    // Copies as much of data as fits behind what is written; returns the count taken.
    int Write(const char* data, int length);
    // The first unsent byte and the number of unsent bytes (null and 0 when none).
    const char* Peek(int& length) const;
    // Marks up to count bytes as sent; returns the number marked. A chunk whose data has
    // all been sent starts over from its beginning.
    int Remove(int count);

    int WrCount() const { return m_wrCount; }
    int RdCount() const { return m_rdCount; }

private:
    std::unique_ptr<char[]> m_buf;
    int m_bufSize = 0;
    int m_wrCount = 0;
    int m_rdCount = 0;
};
