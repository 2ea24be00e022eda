/*
 * Holds what a transfer owns beyond its record. SetOwnedStream gives the engine a stream of its
 * own, SetStream puts a host's stream in place and frees the owned one, and Release drops the
 * stream, step buffer and listing while the path and error text stay.
 */
#include "engine/FtpTransfer.h"

#include "engine/FtpLimits.h"
#include "ui/Streams.h"

TFtpTransfer::TFtpTransfer(unsigned Serial, TTransferKind Kind, std::int64_t RestartOffset)
    : Serial(Serial), Kind(Kind), RestartOffset(RestartOffset) {}

TFtpTransfer::~TFtpTransfer() = default;

void TFtpTransfer::SetPath(const std::string& FilePath, win::FolderRef Located, std::string RelativePath) {
    Path = FilePath;
    Folder = std::move(Located);
    Relative = std::move(RelativePath);
}

void TFtpTransfer::SetStream(TStream* Stream) {
    if (Stream == m_stream) return;
    // A stream the engine opened goes when the host puts another in its place.
    if (m_ownedStream && m_ownedStream.get() != Stream) m_ownedStream.reset();
    m_stream = Stream;
}

void TFtpTransfer::SetOwnedStream(std::unique_ptr<TStream> Stream) {
    m_ownedStream = std::move(Stream);
    m_stream = m_ownedStream.get();
}

void TFtpTransfer::FreeStream() {
    m_ownedStream.reset();
    m_stream = nullptr;
}

void TFtpTransfer::Release() {
    FreeStream();
    m_stepBuffer.reset();
    Listing.reset();
}

char* TFtpTransfer::StepBuffer() {
    // Allocated on the first call only; later calls return the same buffer.
    if (!m_stepBuffer) m_stepBuffer.reset(new char[kTransferBufferSize]);
    return m_stepBuffer.get();
}
