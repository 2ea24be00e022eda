/*
 * Runs a block cipher supplied by a subclass over a file, a byte buffer or a string, in ECB, CBC
 * or CFB mode. Run rebuilds the key and feedback register unless continuing, copies the source
 * into m_data and passes it to EncipherData or DecipherData. Those walk the data block by block
 * and write to the output pointer or to OutputData. Files go through CipherFile in chunks, with
 * the output pointer set aside so each chunk lands in OutputData. m_register carries the chaining
 * state between blocks, chunks and continued calls.
 */
#include "mail/Cryptcon.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "mail/MailStreams.h"

TCrypto::TCrypto(TComponent* owner) : TComponent(owner) {}

TCrypto::~TCrypto() {
    // The key does not outlive the component in memory.
    volatile char* key = m_key.empty() ? nullptr : &m_key[0];
    for (std::size_t i = 0; key && i < m_key.size(); ++i) key[i] = 0;
}

// An empty initial vector is replaced by random characters from 33 to 125 and kept, so later runs
// reuse it until it is changed.
void TCrypto::LoadRegister() {
    if (m_iVector.empty()) {
        std::mt19937 generator{std::random_device{}()};
        std::uniform_int_distribution<int> printable(0, 92);
        for (std::size_t i = 0; i < m_blockSize; ++i) m_iVector += static_cast<char>(printable(generator) + 33);
    }
    // A shorter vector is filled up with zero bytes.
    m_register.assign(m_blockSize, 0);
    std::memcpy(m_register.data(), m_iVector.data(), std::min(m_iVector.size(), m_blockSize));
}

void TCrypto::Encipher(bool continued) {
    Run(TDirection::Encipher, continued);
}

void TCrypto::Decipher(bool continued) {
    Run(TDirection::Decipher, continued);
}

void TCrypto::Run(TDirection direction, bool continued) {
    m_block.resize(m_blockSize);
    // The key and register are rebuilt when not continuing, or when the register does not match
    // the block size, as on a first call. ECB uses no register.
    if (!continued || m_register.size() != m_blockSize) {
        SetupKey();
        if (m_cipherMode != TCipherMode::ECBMode) LoadRegister();
    }
    switch (m_inputType) {
        case TSourceType::SourceFile:
            CipherFile(direction);
            return;
        case TSourceType::SourceByteArray:
            m_data.assign(m_input, m_input + (m_input ? m_inputLength : 0));
            break;
        case TSourceType::SourceString:
            m_inputLength = m_inputString.size();
            m_data.assign(m_inputString.begin(), m_inputString.end());
            break;
    }
    CipherData(direction);
}

void TCrypto::CipherData(TDirection direction) {
    if (direction == TDirection::Encipher) EncipherData();
    else DecipherData();
}

void TCrypto::PadToBlocks() {
    // Rounds up to a whole block: 13 bytes with 8-byte blocks become 16, filled with zero bytes. A
    // length of 0 stays 0.
    m_inputLength = (m_inputLength + m_blockSize - 1) / m_blockSize * m_blockSize;
    m_data.resize(m_inputLength, 0);
}

void TCrypto::EncipherData() {
    std::vector<std::uint8_t> out;
    // The buffer holds at least InputLength bytes, so a null byte-array source gives InputLength
    // zero bytes.
    m_data.resize(std::max(m_data.size(), m_inputLength), 0);
    if (m_cipherMode != TCipherMode::CFBMode) PadToBlocks();
    out.resize(m_inputLength);
    for (std::size_t at = 0; at < m_inputLength; at += m_blockSize) {
        // Only CFB can leave a short last segment, because the other modes were padded. n is that
        // segment's size.
        std::size_t n = std::min(m_blockSize, m_inputLength - at);
        switch (m_cipherMode) {
            case TCipherMode::ECBMode:
                std::memcpy(m_block.data(), &m_data[at], m_blockSize);
                EncipherBlock();
                std::memcpy(&out[at], m_block.data(), m_blockSize);
                break;
            case TCipherMode::CBCMode:
                for (std::size_t i = 0; i < m_blockSize; ++i) m_block[i] = m_data[at + i] ^ m_register[i];
                EncipherBlock();
                m_register = m_block;
                std::memcpy(&out[at], m_block.data(), m_blockSize);
                break;
            case TCipherMode::CFBMode:
                m_block = m_register;
                EncipherBlock();
                for (std::size_t i = 0; i < n; ++i) out[at + i] = m_data[at + i] ^ m_block[i];
                // The register takes the cipher segment; a short last one shifts in.
                m_register.erase(m_register.begin(), m_register.begin() + static_cast<std::ptrdiff_t>(n));
                m_register.insert(m_register.end(), &out[at], &out[at] + n);
                break;
        }
    }
    if (m_output) std::memcpy(m_output, out.data(), out.size());
    else m_outputData.assign(out.begin(), out.end());
}

void TCrypto::DecipherData() {
    std::vector<std::uint8_t> out;
    m_data.resize(std::max(m_data.size(), m_inputLength), 0);
    if (m_cipherMode != TCipherMode::CFBMode) PadToBlocks();
    out.resize(m_inputLength);
    for (std::size_t at = 0; at < m_inputLength; at += m_blockSize) {
        std::size_t n = std::min(m_blockSize, m_inputLength - at);
        switch (m_cipherMode) {
            case TCipherMode::ECBMode:
                std::memcpy(m_block.data(), &m_data[at], m_blockSize);
                DecipherBlock();
                std::memcpy(&out[at], m_block.data(), m_blockSize);
                break;
            case TCipherMode::CBCMode:
                std::memcpy(m_block.data(), &m_data[at], m_blockSize);
                DecipherBlock();
                for (std::size_t i = 0; i < m_blockSize; ++i) out[at + i] = m_block[i] ^ m_register[i];
                // CBC chains on cipher text, so the register takes the received block, not the
                // deciphered one.
                m_register.assign(&m_data[at], &m_data[at] + m_blockSize);
                break;
            case TCipherMode::CFBMode:
                m_block = m_register;
                // CFB deciphers with the block cipher's forward direction and shifts the received
                // cipher bytes into the register.
                EncipherBlock();
                for (std::size_t i = 0; i < n; ++i) out[at + i] = m_data[at + i] ^ m_block[i];
                m_register.erase(m_register.begin(), m_register.begin() + static_cast<std::ptrdiff_t>(n));
                m_register.insert(m_register.end(), &m_data[at], &m_data[at] + n);
                break;
        }
    }
    if (m_output) std::memcpy(m_output, out.data(), out.size());
    else m_outputData.assign(out.begin(), out.end());
}

void TCrypto::CipherFile(TDirection direction) {
    TFileStream input(m_inputFilePath, fmOpenRead);
    TFileStream output(m_outputFilePath, fmCreate);
    // Each chunk must land in OutputData, so a caller's output pointer is set aside and put back,
    // also when a read or write throws.
    std::uint8_t* savedOutput = m_output;
    m_output = nullptr;
    try {
        for (bool last = false; !last;) {
            m_data.resize(kFileChunk);
            m_inputLength = input.Read(m_data.data(), kFileChunk);
            m_data.resize(m_inputLength);
            // A short read marks the last chunk. A file that is a whole number of chunks ends with
            // an empty read, which ciphers nothing. The register is not reset between chunks.
            last = m_inputLength < kFileChunk;
            CipherData(direction);
            output.Write(m_outputData.data(), m_outputData.size());
        }
    } catch (...) {
        m_output = savedOutput;
        throw;
    }
    m_output = savedOutput;
}
