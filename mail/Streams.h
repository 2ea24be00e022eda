// The byte streams of the class library that the mail library works on: a stream
// interface with a position, a stream in memory and a stream on a file. File names
// are Windows paths (mapped through platform/Paths.h) or POSIX paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "ui/SysUtils.h"

// File and stream failures, as the class library names them.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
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
// An input/output failure of a coder or a file routine ("Invalid Character").
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes or raises EWriteError.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    std::int64_t Size();

    void WriteString(const std::string& text) { Write(text.data(), text.size()); }
    // Copies count bytes from source at its position (count 0: all of source from 0).
    void CopyFrom(TStream& source, std::int64_t count);
    // The whole content, whatever the position; the position is kept.
    std::string ReadAll();
};

class TMemoryStream : public TStream {
public:
    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size);

    const std::string& Memory() const { return m_data; }
    void Clear();
    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

private:
    std::string m_data;
    std::size_t m_position = 0;
};

// Open modes of a file stream.
enum class TFileMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    const std::string& FileName() const { return m_fileName; }

protected:
    // Closes the file early (a descendant that deletes it afterwards).
    void CloseFile();

private:
    std::string m_fileName;
    std::FILE* m_file = nullptr;
};

// The POSIX path of a file name that may be a Windows path.
std::string MailFilePath(const std::string& fileName);
