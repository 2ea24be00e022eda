// TCrypto: enciphers and deciphers a file, a byte buffer or a string with a block
// cipher in ECB, CBC or CFB mode. The block cipher itself (key schedule, one block
// each way) is a descendant's (TRC5). Inputs of any length are taken: the data is
// ciphered in a buffer as large as the input (files in chunks of 4096 bytes).
//
// ECB and CBC pad the input with zero bytes to a whole number of blocks (InputLength
// then holds the padded length); CFB keeps the length. CBC and CFB start from the
// initial vector IVector, made up of printable characters when empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Classes.h"

enum class TSourceType { SourceFile = 0, SourceByteArray = 1, SourceString = 2 };
enum class TCipherMode { ECBMode = 0, CBCMode = 1, CFBMode = 2 };

class TCrypto : public TComponent {
public:
    // Bytes ciphered per chunk of a file.
    static constexpr std::size_t kFileChunk = 4096;

    explicit TCrypto(TComponent* owner);
    ~TCrypto() override;

    // The key bytes are the string's characters; the key cannot be read back.
    void SetKey(const std::string& key) { m_key = key; }
    TSourceType InputType() const { return m_inputType; }
    void SetInputType(TSourceType type) { m_inputType = type; }
    const std::string& InputFilePath() const { return m_inputFilePath; }
    void SetInputFilePath(const std::string& path) { m_inputFilePath = path; }
    const std::string& OutputFilePath() const { return m_outputFilePath; }
    void SetOutputFilePath(const std::string& path) { m_outputFilePath = path; }
    const std::string& InputString() const { return m_inputString; }
    void SetInputString(const std::string& text) { m_inputString = text; }
    std::size_t InputLength() const { return m_inputLength; }
    void SetInputLength(std::size_t length) { m_inputLength = length; }
    TCipherMode CipherMode() const { return m_cipherMode; }
    void SetCipherMode(TCipherMode mode) { m_cipherMode = mode; }
    const std::string& IVector() const { return m_iVector; }
    void SetIVector(const std::string& vector) { m_iVector = vector; }
    int BlockSize() const { return static_cast<int>(m_blockSize); }

    // The byte-array source (InputLength bytes are read from it) and the destination
    // of the result (room for InputLength rounded up to a whole block). Without a
    // destination the result is kept in OutputData.
    void SetInputPointer(const void* input) { m_input = static_cast<const std::uint8_t*>(input); }
    void SetOutputPointer(void* output) { m_output = static_cast<std::uint8_t*>(output); }
    const std::string& OutputData() const { return m_outputData; }

    // continued keeps the key schedule and the feedback register of the previous call,
    // so that a long input can be ciphered in pieces.
    void Encipher(bool continued = false);
    void Decipher(bool continued = false);

    virtual void EncipherBlock() = 0;
    virtual void DecipherBlock() = 0;
    virtual void SetupKey() = 0;
    // Cipher InputLength bytes of the data buffer to the destination.
    virtual void EncipherData();
    virtual void DecipherData();

protected:
    void SetBlockSize(std::size_t size) { m_blockSize = size; }
    const std::string& Key() const { return m_key; }
    // The block being ciphered.
    std::vector<std::uint8_t>& Block() { return m_block; }

private:
    enum class TDirection { Encipher, Decipher };
    void Run(TDirection direction, bool continued);
    void LoadRegister();
    void CipherData(TDirection direction);
    void CipherFile(TDirection direction);
    void PadToBlocks();

    std::string m_key;
    TSourceType m_inputType = TSourceType::SourceFile;
    std::string m_inputFilePath;
    std::string m_outputFilePath;
    std::string m_inputString;
    std::size_t m_inputLength = 0;
    TCipherMode m_cipherMode = TCipherMode::ECBMode;
    std::string m_iVector;
    std::size_t m_blockSize = 8;
    std::vector<std::uint8_t> m_register;
    const std::uint8_t* m_input = nullptr;
    std::uint8_t* m_output = nullptr;
    std::string m_outputData;
    std::vector<std::uint8_t> m_data;
    std::vector<std::uint8_t> m_block;
};
