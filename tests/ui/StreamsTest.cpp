/*
 * Tests the stream classes on real files in a fresh temp folder and in memory: positions, seeking,
 * resizing, open and sharing modes, error types and their messages, offsets past 4 GiB, and
 * copying between streams. ReadAll rewinds a stream and reads all of it, and the folder's ReadFile
 * reads a file back independently of the streams, so each test checks both views. FileStreamTest
 * stops a test at setup if the folder could not be made.
 */
#include "ui/Streams.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "ui/FileUtils.h"

using testing_support::TempFolder;

namespace {

// Rewinds first, so the result does not depend on the current position, and sizes the buffer from
// Size(). A short read makes ReadBuffer throw. The stream is left positioned at its end.
std::string ReadAll(TStream& stream) {
    stream.SetPosition(0);
    std::string text(static_cast<std::size_t>(stream.Size()), '\0');
    stream.ReadBuffer(text.data(), text.size());
    return text;
}

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Made()); }
    TempFolder m_folder;
};

TEST_F(FileStreamTest, CreateWriteSeekAndReadBack) {
    std::string name = m_folder.Windows("a.bin");
    {
        TFileStream file(name, fmCreate);
        file.WriteBuffer("0123456789", 10);
        EXPECT_EQ(file.Position(), 10);
        // On 10 bytes, Seek(-4, soEnd) lands at 6. Reading 4 bytes reaches the end, so one more
        // byte fails, and seeking before the start fails as well.
        EXPECT_EQ(file.Seek(-4, soEnd), 6);
        char tail[4];
        file.ReadBuffer(tail, 4);
        EXPECT_EQ(std::string(tail, 4), "6789");
        EXPECT_THROW(file.ReadBuffer(tail, 1), EReadError);
        EXPECT_THROW(file.Seek(-1, soBeginning), EStreamError);
        // Truncating to 4 pulls the position back from 10 to 4.
        file.SetSize(4);
        EXPECT_EQ(file.Position(), 4);
        EXPECT_EQ(file.Size(), 4);
    }
    EXPECT_EQ(m_folder.ReadFile("a.bin"), "0123");

    // Resuming an upload: open for writing keeps the contents, the write lands at the offset.
    {
        TFileStream file(name, fmOpenWrite | fmShareDenyWrite);
        file.SetPosition(2);
        file.WriteBuffer("ab", 2);
        // Writing at 6 on a 4-byte file extends it: bytes 4 and 5 read as zeros, giving
        // "01ab\0\0Z", 7 bytes long.
        file.SetPosition(6);
        file.WriteBuffer("Z", 1);
    }
    EXPECT_EQ(m_folder.ReadFile("a.bin"), std::string("01ab\0\0Z", 7));

    {
        TFileStream reader(name, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(ReadAll(reader), std::string("01ab\0\0Z", 7));
        // A stream opened for reading refuses writes with EWriteError.
        EXPECT_THROW(reader.WriteBuffer("x", 1), EWriteError);
    }

    // fmCreate empties an existing file.
    TFileStream again(name, fmCreate);
    EXPECT_EQ(again.Size(), 0);
}

// The open modes' sharing: a file being written with fmCreate can be opened by no other
// stream, and a stream that denies writing keeps writers out but lets readers in.
TEST_F(FileStreamTest, SharingModesKeepOtherStreamsOut) {
    const std::string name = m_folder.Windows("shared.txt");
    {
        TFileStream upload(name, fmCreate);
        upload.WriteBuffer("whole", 5);
        // While the fmCreate stream is open, every other open fails, and a second fmCreate raises
        // EFCreateError rather than EFOpenError.
        for (unsigned mode : {fmOpenRead | fmShareDenyNone, fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareCompat})
            EXPECT_THROW(TFileStream(name, mode), EFOpenError) << mode;
        EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
    }
    EXPECT_EQ(m_folder.ReadFile("shared.txt"), "whole");
    TFileStream reader(name, fmOpenRead | fmShareDenyWrite);
    // The open reader denies writing, so a writer is refused. An exclusive open fails because a
    // reader already holds the file, while a deny-none reader gets in.
    EXPECT_THROW(TFileStream(name, fmOpenWrite | fmShareDenyNone), EFOpenError);
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareExclusive), EFOpenError);
    TFileStream secondReader(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(ReadAll(secondReader), "whole");
    EXPECT_THROW(TFileStream(name, fmOpenRead | 0x50), EFOpenError);
}

TEST_F(FileStreamTest, FailuresRaiseTheClassLibraryTexts) {
    std::string missing = m_folder.Windows("missing.txt");
    try {
        TFileStream file(missing, fmOpenRead | fmShareDenyNone);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        // The message is the fixed text followed by the full path that was passed in.
        EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
    std::string nowhere = m_folder.Windows("gone\\new.txt");
    try {
        TFileStream file(nowhere, fmCreate);
        FAIL() << "created a file in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + nowhere);
    }
    EXPECT_THROW(TFileStream(m_folder.Windows(""), fmOpenRead), EFOpenError);
}

TEST_F(FileStreamTest, FilesOverFourGibibytesKeepTheirPositionsAndSize) {
    // A sparse file: the hole takes no disk space, only the two written blocks do.
    const std::int64_t far = (std::int64_t{5} << 30) + 3;
    std::string name = m_folder.Windows("big.bin");
    {
        TFileStream file(name, fmCreate);
        file.WriteBuffer("head", 4);
        EXPECT_EQ(file.Seek(far, soBeginning), far);
        file.WriteBuffer("tail", 4);
        EXPECT_EQ(file.Size(), far + 4);
    }
    TFileStream reader(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(reader.Size(), far + 4);
    reader.SetPosition(far);
    char data[8] = {};
    // Read returns the count it actually got, here 4 of the 8 asked for, and does not throw,
    // unlike ReadBuffer.
    EXPECT_EQ(reader.Read(data, sizeof data), 4u);
    EXPECT_EQ(std::string(data, 4), "tail");
    // 4 GiB + 1 lies in the hole, which reads back as zeros.
    reader.SetPosition((std::int64_t{4} << 30) + 1);
    reader.ReadBuffer(data, 4);
    EXPECT_EQ(std::string(data, 4), std::string(4, '\0'));

    TSearchRec entry;
    // FindFirst returns 0 on success, and its entry must report the full 64-bit size as well.
    ASSERT_EQ(FindFirst(name, faAnyFile, entry), 0);
    EXPECT_EQ(entry.Size, far + 4);
    FindClose(entry);
}

// After 3 bytes, writing at 5 gives size 6 with a zero gap. Seek(-7) from 6 would reach -1 and
// fails. SetSize(2) clamps the position to 2, so Read gets 0 bytes, and a negative size fails.
TEST(MemoryStreamTest, GrowsReadsAndCopies) {
    TMemoryStream memory;
    EXPECT_EQ(memory.Write("abc", 3), 3u);
    memory.SetPosition(5);
    memory.WriteBuffer("z", 1);
    EXPECT_EQ(memory.Size(), 6);
    EXPECT_EQ(std::string(memory.Memory(), 6), std::string("abc\0\0z", 6));
    EXPECT_THROW(memory.Seek(-7, soCurrent), EStreamError);
    memory.SetSize(2);
    EXPECT_EQ(memory.Position(), 2);
    char byte;
    EXPECT_EQ(memory.Read(&byte, 1), 0u);
    EXPECT_THROW(memory.SetSize(-1), EStreamError);

    TMemoryStream copy;
    memory.SetPosition(1);
    // A count of 0 ignores the source's position 1 and copies from its start, 2 bytes. A count of
    // 5 from position 1 finds only 1 byte and fails.
    EXPECT_EQ(copy.CopyFrom(memory, 0), 2);  // 0: the whole source from its start
    EXPECT_EQ(ReadAll(copy), "ab");
    memory.SetPosition(1);
    EXPECT_THROW(copy.CopyFrom(memory, 5), EReadError);
}

TEST_F(FileStreamTest, MemoryStreamsGoToFilesAndBack) {
    TMemoryStream memory;
    memory.WriteBuffer("line 1\r\nline 2\r\n", 16);
    memory.SaveToFile(m_folder.Windows("saved.txt"));
    TMemoryStream loaded;
    loaded.LoadFromFile(m_folder.Windows("saved.txt"));
    EXPECT_EQ(ReadAll(loaded), "line 1\r\nline 2\r\n");
    // Loading leaves the position at the end, 16, not at 0.
    EXPECT_EQ(loaded.Position(), 16);
    EXPECT_THROW(loaded.LoadFromFile(m_folder.Windows("missing.txt")), EFOpenError);
}

}  // namespace
