/*
 * Keeps one send chunk: bytes are appended at m_wrCount and taken from m_rdCount, and a chunk that
 * has been fully drained resets both to 0, so its whole block is used again.
 */
#include "engine/WSockbuf.h"

#include <algorithm>
#include <cstring>

// m_bufSize starts at 0 and a size of 0 or less becomes DefaultSize, so this first call always
// allocates a block.
TBuffer::TBuffer(int size) {
    SetBufSize(size);
}

void TBuffer::SetBufSize(int size) {
    if (size <= 0) size = DefaultSize;
    if (size == m_bufSize) return;
    // Equal counts mean nothing is unsent (Remove resets both to 0), so the old block can simply
    // be dropped.
    if (m_wrCount == m_rdCount) {
        m_buf.reset(new char[static_cast<std::size_t>(size)]);
        m_wrCount = m_rdCount = 0;
    } else {
        // Shrinking below what is written would lose data: keep at least that much.
        size = std::max(size, m_wrCount);
        std::unique_ptr<char[]> block(new char[static_cast<std::size_t>(size)]);
        std::memcpy(block.get(), m_buf.get(), static_cast<std::size_t>(m_wrCount));
        m_buf = std::move(block);
    }
    m_bufSize = size;
}

int TBuffer::Write(const char* data, int length) {
    int count = std::max(0, std::min(length, m_bufSize - m_wrCount));
    if (count > 0) std::memcpy(m_buf.get() + m_wrCount, data, static_cast<std::size_t>(count));
    m_wrCount += count;
    return count;
}

const char* TBuffer::Peek(int& length) const {
    length = m_wrCount - m_rdCount;
    return length > 0 ? m_buf.get() + m_rdCount : nullptr;
}

int TBuffer::Remove(int count) {
    int removed = std::max(0, std::min(count, m_wrCount - m_rdCount));
    m_rdCount += removed;
    if (m_rdCount >= m_wrCount) m_rdCount = m_wrCount = 0;
    return removed;
}
