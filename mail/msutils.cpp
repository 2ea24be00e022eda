#include "mail/msutils.h"

#include <string_view>

#include "platform/Messages.h"
#include "platform/FileSystem.h"
#include "platform/TempFiles.h"

namespace {
constexpr win::UINT_PTR kTimerId = 1;
}

TTimeCounter::TTimeCounter()
    : m_window(std::make_unique<TMailWindow>([this](win::UINT message, win::WPARAM, win::LPARAM) {
          if (message != win::WM_TIMER) return false;
          Tick();
          return true;
      })) {}

void TTimeCounter::Start() {
    m_remaining = m_seconds;
    m_running = true;
    win::SetTimer(m_window->Handle(), kTimerId, 1000, nullptr);
}

void TTimeCounter::Stop() {
    if (!m_running) return;
    m_running = false;
    win::KillTimer(m_window->Handle(), kTimerId);
}

void TTimeCounter::Tick() {
    if (!m_running) return;
    if (--m_remaining <= 0) m_expired = true;
}

TTempFileStream::TTempFileStream() : TFileStream(NewTempFileName(), fmCreate) {}

TTempFileStream::~TTempFileStream() {
    // Closed first, as an open file cannot be deleted; a file that cannot be deleted is
    // left behind.
    win::CloseHandle(m_handle);
    m_handle = win::INVALID_HANDLE_VALUE;
    win::DeleteFile(FileName());
}

std::string TTempFileStream::NewTempFileName() {
    std::string name;
    if (win::GetTempFileName(win::GetTempPath(), "ms", 0, name) == 0)
        throw EFCreateError("Cannot create a temporary file in " + win::GetTempPath());
    return name;
}

const std::string TLineStream::kEndMarker(4, '\xFF');

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

namespace {

// Where the block that starts at from ends: after the last line break of its
// kBlockSize bytes, so that the block's last (maybe incomplete) line is read with the
// next one; a CR as the block's last byte may be half of a CR LF, so it does not
// count. A block without any break grows until it has one, so a single line longer
// than a block is still returned whole. Only bytes not yet looked at are searched,
// which keeps reading a whole text linear in its size. The end of the data ends the
// last block.
std::size_t BlockCut(std::string_view all, std::size_t from) {
    std::size_t searched = from;
    for (std::size_t end = from + TLineStream::kBlockSize; end < all.size(); end += TLineStream::kBlockSize) {
        if (all[end - 1] == '\n') return end;
        std::size_t lastBreak = all.substr(searched, end - 1 - searched).find_last_of("\r\n");
        if (lastBreak != std::string_view::npos) return searched + lastBreak + 1;
        searched = end - 1;
    }
    return all.size();
}

}  // namespace

void TLineStream::Reset() {
    m_index = -1;
    m_lines.clear();
    m_endOfData = false;
    m_lastBlock = false;
    SetPosition(0);
}

void TLineStream::NextLine(std::string& line) {
    ++m_index;
    while (m_index >= static_cast<int>(m_lines.size())) {
        if (m_lastBlock || !ReadBlock()) {
            line = kEndMarker;
            m_endOfData = true;
            return;
        }
    }
    line = m_lines[static_cast<std::size_t>(m_index)];
}

// Reads the next block into the line list; false when nothing was left to read.
bool TLineStream::ReadBlock() {
    const std::string_view all(Memory(), static_cast<std::size_t>(Size()));
    std::size_t from = static_cast<std::size_t>(Position());
    if (from >= all.size()) {
        m_lastBlock = true;
        return false;
    }
    std::size_t cut = BlockCut(all, from);
    if (cut == all.size()) m_lastBlock = true;
    m_lines = SplitLines(std::string(all.substr(from, cut - from)));
    m_index = 0;
    SetPosition(static_cast<std::int64_t>(cut));
    return true;
}
