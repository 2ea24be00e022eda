/*
 * Support for the mail tests: running Python scripts through popen pipes, making and removing a
 * temporary folder, reading and writing whole files as bytes, and converting bytes to and from
 * lower-case hex. A PythonHelper holds one pipe from construction until Report or destruction. The
 * constructor takes the first printed line as the port. Report drains the rest, closes the pipe
 * and clears it, so the destructor does not close it a second time.
 */
#include "MailTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

PythonHelper::PythonHelper(const std::string& script, const std::string& arguments) {
    std::string command = "python3 -W ignore::DeprecationWarning " + std::string(MAIL_TEST_DIR) + "/" + script + " " + arguments;
    m_pipe = popen(command.c_str(), "r");
    if (!m_pipe) throw std::runtime_error("cannot run " + command);
    char line[64] = {};
    // fgets keeps at most 63 characters of the first line, and atoi gives 0 when that line does
    // not start with a number.
    if (!std::fgets(line, sizeof line, m_pipe)) throw std::runtime_error(script + " printed no port");
    m_port = std::atoi(line);
}

PythonHelper::~PythonHelper() {
    if (m_pipe) pclose(m_pipe);
}

std::vector<std::string> PythonHelper::Report() {
    std::vector<std::string> lines;
    // After a first Report the pipe is gone, so any later call returns an empty list.
    if (!m_pipe) return lines;
    std::string text;
    char buffer[4096];
    // fread returns 0 only at end of stream, so this loop blocks until the helper closes its
    // output.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, m_pipe)) > 0;) text.append(buffer, got);
    pclose(m_pipe);
    m_pipe = nullptr;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantor-mail-XXXXXX").string();
    // mkdtemp overwrites the six trailing X characters in place, so it needs the string's own
    // writable buffer; the name it fills in becomes the path.
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a scratch folder");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload is used so that a removal failure cannot throw out of the
    // destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream data;
    data << file.rdbuf();
    return data.str();
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Digits are taken in pairs, and a final odd digit is dropped; "abc" gives one byte. stoi
    // throws on a pair with no hex digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string Rc5OracleHex(int rounds, const std::string& keyHex, const std::string& blockHex) {
    std::string command = "python3 " + std::string(MAIL_TEST_DIR) + "/rc5_oracle.py " + std::to_string(rounds) +
                          " '" + keyHex + "' " + blockHex;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char line[64] = {};
    bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    if (!got) throw std::runtime_error("rc5_oracle.py printed nothing");
    // Only the first 16 characters of the reply are kept, the hex of one 8-byte block.
    return std::string(line, 16);
}

void WriteFileBytes(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}
