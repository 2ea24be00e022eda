// The RC5 cipher component: the cipher paper's vectors, an oracle for other round
// counts and key lengths, the three modes, inputs of any length and the file routine.
#include <gtest/gtest.h>

#include "MailTestSupport.h"
#include "mail/Rc5unit.h"
#include "mail/MailStreams.h"

namespace {

// Runs a string through the cipher in one direction and returns the output. Passing continued
// carries the cipher state on from the previous call on the same object, which the CFB test
// depends on.
std::string Cipher(TRC5& rc5, const std::string& input, bool decipher = false, bool continued = false) {
    rc5.SetInputType(TSourceType::SourceString);
    rc5.SetInputString(input);
    if (decipher) rc5.Decipher(continued);
    else rc5.Encipher(continued);
    return rc5.OutputData();
}

// Each case's ciphertext is the next case's plaintext, and every case is checked in both
// directions.
TEST(TRC5, PublishedVectorsWithTwelveRounds) {
    // The chain of RC5-32/12/16 examples of the cipher's paper: key, plaintext and
    // ciphertext as bytes.
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
        {"915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d", "f7c013ac5b2b8952"},
        {"783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952", "2f42b3b70369fc92"},
        {"dc49db1375a5584f6485b413b5f12baf", "2f42b3b70369fc92", "65c178b284d197cc"},
        {"5269f149d41ba0152497574d7f153125", "65c178b284d197cc", "eb44e415da319824"},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so no key or state carries over from the case before.
        TRC5 rc5(nullptr);
        rc5.SetRounds(12);
        rc5.SetKey(FromHex(c.key));
        EXPECT_EQ(ToHex(Cipher(rc5, FromHex(c.plain))), c.cipher) << c.key;
        EXPECT_EQ(ToHex(Cipher(rc5, FromHex(c.cipher), true)), c.plain) << c.key;
    }
}

// Compares against the reference Rc5OracleHex for an empty key, keys of 1 to 17 bytes, and 1, 8
// and 20 rounds.
TEST(TRC5, DefaultRoundsAndShortKeysAgreeWithTheOracle) {
    struct Case {
        int rounds;
        const char* key;
        const char* block;
    } cases[] = {
        {8, "", "0001020304050607"},          {8, "61", "ffffffffffffffff"},
        {8, "616263", "0123456789abcdef"},    {8, "6162636465", "fedcba9876543210"},
        {1, "00", "0000000000000000"},        {20, "0102030405060708090a0b0c0d0e0f1011", "1122334455667788"},
    };
    for (const Case& c : cases) {
        std::string expected = Rc5OracleHex(c.rounds, c.key, c.block);
        TRC5 rc5(nullptr);
        // Eight rounds are never set, so these cases prove that the default round count is 8.
        if (c.rounds != 8) rc5.SetRounds(c.rounds);
        rc5.SetKey(FromHex(c.key));
        EXPECT_EQ(ToHex(Cipher(rc5, FromHex(c.block))), expected) << c.rounds << " " << c.key;
    }
}

// A 10-byte input pads to two 8-byte blocks (16 bytes) in ECB and CBC but stays 10 bytes in CFB.
// InputLength reports the processed length, and deciphering gives the padding back as NUL bytes.
TEST(TRC5, PaddingAndLengthsByMode) {
    struct Case {
        TCipherMode mode;
        std::size_t length;
    } cases[] = {{TCipherMode::ECBMode, 16}, {TCipherMode::CBCMode, 16}, {TCipherMode::CFBMode, 10}};
    for (const Case& c : cases) {
        TRC5 rc5(nullptr);
        rc5.SetKey("secret key");
        rc5.SetIVector("12345678");
        rc5.SetCipherMode(c.mode);
        std::string enciphered = Cipher(rc5, "0123456789");
        EXPECT_EQ(enciphered.size(), c.length);
        EXPECT_EQ(rc5.InputLength(), c.length);
        std::string back = Cipher(rc5, enciphered, true);
        EXPECT_EQ(back.substr(0, 10), "0123456789");
        EXPECT_EQ(back.substr(10), std::string(c.length - 10, '\0'));
    }
}

// With no IV set, CBC makes one of 8 characters between '!' and '}'. A second object given that IV
// and the same key recovers the text, whose 17 bytes were padded to 24.
TEST(TRC5, EmptyVectorIsMadeOfPrintableCharacters) {
    TRC5 rc5(nullptr);
    rc5.SetKey("k");
    rc5.SetCipherMode(TCipherMode::CBCMode);
    std::string enciphered = Cipher(rc5, "some text to hide");
    ASSERT_EQ(rc5.IVector().size(), 8u);
    for (char c : rc5.IVector()) EXPECT_TRUE(c >= '!' && c <= '}') << static_cast<int>(c);
    TRC5 other(nullptr);
    other.SetKey("k");
    other.SetCipherMode(TCipherMode::CBCMode);
    other.SetIVector(rc5.IVector());
    EXPECT_EQ(Cipher(other, enciphered, true).substr(0, 17), "some text to hide");
}

TEST(TRC5, CfbInPiecesEqualsInOneGoAndLongInputsWork) {
    std::string text;
    // i * 31 wraps when cast to char, so the 10000 bytes cover every byte value.
    for (int i = 0; i < 10000; ++i) text += static_cast<char>(i * 31);
    TRC5 whole(nullptr);
    whole.SetKey("key");
    whole.SetIVector("abcdefgh");
    whole.SetCipherMode(TCipherMode::CFBMode);
    std::string oneGo = Cipher(whole, text);
    ASSERT_EQ(oneGo.size(), text.size());
    TRC5 pieces(nullptr);
    pieces.SetKey("key");
    pieces.SetIVector("abcdefgh");
    pieces.SetCipherMode(TCipherMode::CFBMode);
    // The first piece is 4096 bytes; the second call passes continued, so it picks up the CFB
    // state where the first call stopped.
    std::string joined = Cipher(pieces, text.substr(0, 4096));
    joined += Cipher(pieces, text.substr(4096), false, true);
    std::size_t differ = 0;
    while (differ < joined.size() && differ < oneGo.size() && joined[differ] == oneGo[differ]) ++differ;
    EXPECT_EQ(differ, text.size()) << "the pieces differ from the whole from this byte on";
    // The same object deciphers its own output, which shows that a call without continued starts
    // again from the IV.
    EXPECT_TRUE(Cipher(whole, oneGo, true) == text);
}

TEST(TRC5, ByteArraySourceWritesToTheOutputPointer) {
    const unsigned char input[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Sixteen bytes, because the 9-byte input is padded to two blocks and the output is written
    // there in full.
    unsigned char output[16] = {};
    TRC5 rc5(nullptr);
    rc5.SetKey("key");
    rc5.SetInputType(TSourceType::SourceByteArray);
    rc5.SetInputPointer(input);
    rc5.SetInputLength(sizeof input);
    rc5.SetOutputPointer(output);
    rc5.Encipher();
    // After the call InputLength holds the padded length, not the 9 bytes given.
    EXPECT_EQ(rc5.InputLength(), 16u);
    TRC5 check(nullptr);
    check.SetKey("key");
    EXPECT_EQ(Cipher(check, std::string(reinterpret_cast<const char*>(output), 16), true).substr(0, 9),
              std::string(reinterpret_cast<const char*>(input), 9));
}

TEST(TRC5, FilesAreCipheredInChunksAndReadBack) {
    ScratchFolder folder;
    // Sizes cover an empty file, an exact multiple of the block size, and 8195 bytes, which runs
    // past two 4096-byte chunks and ends in a partial block.
    for (std::size_t size : {std::size_t{0}, std::size_t{8192}, std::size_t{2 * 4096 + 3}}) {
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i % 253);
        WriteFileBytes(folder.File("plain"), data);
        TRC5 rc5(nullptr);
        rc5.SetKey("file key");
        rc5.SetIVector("ivector!");
        rc5.SetCipherMode(TCipherMode::CBCMode);
        rc5.SetInputType(TSourceType::SourceFile);
        rc5.SetInputFilePath(folder.File("plain"));
        rc5.SetOutputFilePath(folder.File("cipher"));
        rc5.Encipher();
        // Rounds up to a whole number of 8-byte blocks: 8195 becomes 8200, 8192 stays 8192 and 0
        // stays 0.
        std::size_t padded = (size + 7) / 8 * 8;
        EXPECT_EQ(ReadFileBytes(folder.File("cipher")).size(), padded);
        rc5.SetInputFilePath(folder.File("cipher"));
        rc5.SetOutputFilePath(folder.File("back"));
        rc5.Decipher();
        EXPECT_EQ(ReadFileBytes(folder.File("back")), data + std::string(padded - size, '\0')) << size;
    }
    // An input file that does not exist makes Encipher raise EFOpenError.
    TRC5 rc5(nullptr);
    rc5.SetInputFilePath(folder.File("missing"));
    rc5.SetOutputFilePath(folder.File("out"));
    EXPECT_THROW(rc5.Encipher(), EFOpenError);
}

}  // namespace
