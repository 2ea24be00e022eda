// The class library's byte streams: the abstract TStream with a 64-bit position, a
// stream on a file handle, a stream on a named file, and a stream in memory. The FTP
// engine moves every transfer and listing through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "ui/Classes.h"
#include "ui/SysUtils.h"

// EStreamError and EFOpenError come with ui/Classes.h.
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Unscoped, as in the class library: soBeginning and TSeekOrigin::soBeginning both work.
enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    // Up to count bytes; the number read, 0 at the end. A failure of the medium raises
    // EReadError (never a short count that would look like the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // The number written; a failure of the medium (a full disk) raises EWriteError.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // The new position from the start; a position before the start raises EStreamError.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t size) = 0;

    // Exactly count bytes, or EReadError "Stream read error" / EWriteError
    // "Stream write error".
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
    // Copies count bytes from source's position; count 0 copies all of source from its
    // start. Returns the number copied; a source that ends early raises EReadError.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A stream on a file handle that someone else opened and will close.
class THandleStream : public TStream {
public:
    explicit THandleStream(win::HANDLE handle) : m_handle(handle) {}

    win::HANDLE Handle() const { return m_handle; }

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;

protected:
    win::HANDLE m_handle;
};

// Open modes of TFileStream: one access mode or'ed with one sharing mode, or fmCreate.
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000;
constexpr unsigned fmShareExclusive = 0x0010;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyRead = 0x0030;
constexpr unsigned fmShareDenyNone = 0x0040;
// Creates the file, or empties an existing one, for reading and writing.
constexpr unsigned fmCreate = 0xFFFF;

// A stream on a named file (a Windows path), closed when the stream is freed. The
// sharing mode holds against the other handles of the program (platform/FileSystem.h);
// fmCreate shares nothing while the stream lives.
class TFileStream : public THandleStream {
public:
    // Raises EFCreateError "Cannot create file %s" or EFOpenError "Cannot open file %s"
    // with the name as given. realPath, when given, is where the caller decided the file
    // may be (win::RealPath when its rights were decided): the file opened must be that
    // one, or the open fails as any other (win::CreateFile).
    TFileStream(const std::string& fileName, unsigned mode, const std::string& realPath = std::string());
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& FileName() const { return m_fileName; }

private:
    std::string m_fileName;
};

// A stream in memory; writing past the end grows it (a gap reads as zero bytes).
class TMemoryStream : public TStream {
public:
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(m_data.size()); }
    // Raises EStreamError "Out of memory while expanding memory stream" when memory
    // cannot be had.
    void SetSize(std::int64_t size) override;

    char* Memory() { return m_data.data(); }
    const char* Memory() const { return m_data.data(); }
    void Clear();
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& destination);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

private:
    std::vector<char> m_data;
    std::int64_t m_position = 0;
};
