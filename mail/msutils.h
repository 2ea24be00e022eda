// Small pieces that the socket, the coders and the SMTP client share: the seconds
// countdown behind every time-out, the self-deleting temporary file stream and the
// block-wise line reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mail/MailWindow.h"
#include "mail/MailStreams.h"

// A countdown in whole seconds, ticked by a timer of the message queue: it runs only
// while the queue is pumped, which every wait of the library does.
class TTimeCounter {
public:
    TTimeCounter();

    // Remaining := Seconds and the ticks start. Expired is not cleared here.
    void Start();
    void Stop();

    int Seconds() const { return m_seconds; }
    void SetSeconds(int seconds) { m_seconds = seconds; }
    int Remaining() const { return m_remaining; }
    bool Expired() const { return m_expired; }
    void SetExpired(bool expired) { m_expired = expired; }

private:
    void Tick();

    std::unique_ptr<TMailWindow> m_window;
    int m_seconds = 60;
    int m_remaining = 0;
    bool m_expired = false;
    bool m_running = false;
};

// A new, empty file in the temporary folder (prefix "ms"), open for reading and
// writing, deleted when the stream is freed.
class TTempFileStream : public TFileStream {
public:
    TTempFileStream();
    ~TTempFileStream() override;

private:
    static std::string NewTempFileName();
};

// A copy of some text read back line by line, a block at a time, so that a large
// message is split without holding all of its lines at once. Lines end at CR LF, CR
// or LF; a line never spans two blocks (a block is extended as far as its first
// line needs, so a line longer than a block is still returned whole).
class TLineStream : public TMemoryStream {
public:
    static constexpr std::size_t kBlockSize = 16384;
    // What NextLine gives once no line is left: four bytes 0xFF.
    static const std::string kEndMarker;

    void Reset();
    // The next line, or kEndMarker with EndOfData set.
    void NextLine(std::string& line);
    bool EndOfData() const { return m_endOfData; }

private:
    bool ReadBlock();

    std::vector<std::string> m_lines;
    int m_index = -1;
    bool m_lastBlock = false;
    bool m_endOfData = false;
};

// Splits text into lines at CR LF, CR or LF; a final break adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);
