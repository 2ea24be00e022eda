/*
 * Reads, writes and searches the account record files, and scrambles passwords by mirroring within
 * fixed alphabets. Record lines are split with RecordField and built with RecordLine around
 * kRecordSeparator; LoadRecordFile and SaveRecordText move whole files, and ReadUserDirs and
 * WriteUserDirs use them for a user's ".dir" file. PasswordFault and RecordFieldFault test a value
 * against what the scrambling and the line format would lose.
 */
#include "server/Accounts.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "server/FieldUtils.h"
#include "ui/Classes.h"
#include "ui/FileUtils.h"
#include "ui/Streams.h"

namespace {

// The three alphabets of the scrambling, as code page 1252 bytes. A character maps to
// the one at the mirrored position of its own alphabet.
const std::string kAlphabet1 =
    "Qm3Wn!Eb5Rv#Tc7Yx$Uz9Il<Ok1Pj Ah2Sg'Df4Fd(Gs6Ha+Jp8Ko,Li0Zu-Xy\xE9"
    "Ct.Vr\xDF"
    "Be/Nw\xF8Mq:\xF1=\xC7>\xFC@\xC5[\\^|&";
const std::string kAlphabet2 = "}?;~)]{_";
const std::string kAlphabet3 = "*%";

}  // namespace

std::string ProgramDir() {
    std::string folder = win::ToWindowsPath(win::ProgramFolder());
    // Adds the backslash only when it is missing, so a folder already ending in one is unchanged.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::string ScramblePassword(const std::string& Text) {
    std::string result;
    result.reserve(Text.size());
    for (char c : Text) {
        std::size_t i;
        // The alphabets are searched in turn and the character at the mirrored index is taken:
        // index i of an alphabet of n characters becomes n - 1 - i, so in the eight-character
        // second alphabet index 0 becomes 7 and 7 becomes 0, which is why scrambling twice gives
        // the text back.
        if ((i = kAlphabet1.find(c)) != std::string::npos)
            result += kAlphabet1[kAlphabet1.size() - 1 - i];
        else if ((i = kAlphabet2.find(c)) != std::string::npos)
            result += kAlphabet2[kAlphabet2.size() - 1 - i];
        else if ((i = kAlphabet3.find(c)) != std::string::npos)
            result += kAlphabet3[kAlphabet3.size() - 1 - i];
        else
            result += kAlphabet3.back();
    }
    return result;
}

std::string PasswordFault(const std::string& Password) {
    for (char c : Password)
        if (ScramblePassword(ScramblePassword(std::string(1, c))) != std::string(1, c))
            return std::string("hold the character ") + c;
    if (Trim(Password) != Password) return "begin or end with a blank";
    const std::string stored = ScramblePassword(Password);
    if (Trim(stored) == stored) return std::string();
    // The stored text trims only when a blank sits at one of its ends; if its first character
    // trims away, the password's first character is the cause, otherwise its last. Both strings
    // have the same length and are not empty here, so front and back exist.
    const char cut = Trim(stored.substr(0, 1)).empty() ? Password.front() : Password.back();
    return std::string("begin or end with the character ") + cut;
}

std::string RecordFieldFault(const std::string& Text) {
    if (Text.find(kRecordSeparator) != std::string::npos) return "the character \xB7";
    if (Text.find_first_of("\r\n") != std::string::npos) return "a line break";
    if (Text.find('\0') != std::string::npos) return "a NUL character";
    return std::string();
}

std::string EncodeNotes(const std::string& Notes) {
    std::string text = ReplaceAllText(Notes, "\r", "\xFB");
    text = ReplaceAllText(text, "\n", "\xFC");
    // No step's output holds a later step's target, so the three replacements do not disturb one
    // another.
    return ReplaceAllText(text, "\xDE", "\xFD");
}

std::string DecodeNotes(const std::string& Stored) {
    std::string text = ReplaceAllText(Stored, "\xFB", "\r");
    text = ReplaceAllText(text, "\xFC", "\n");
    return ReplaceAllText(text, "\xFD", "\xDE");
}

std::string UserDirFileName(const std::string& Login) {
    std::string name = Login;
    for (char& c : name)
        if (c == ' ' || c == '*' || c == ',' || c == ':' || c == ';' || c == '?' || c == '\\') c = '_';
    return name + ".dir";
}

std::string RecordField(const std::string& Line, int Field) {
    return Trim(GetDelimitedField(Field, Line, kRecordSeparator));
}

std::string RecordLine(std::initializer_list<std::string> Fields) {
    std::string line;
    for (const std::string& field : Fields) {
        // The separator goes only between fields: {"a", "b"} gives a, separator, b, with none at
        // either end.
        if (&field != Fields.begin()) line += kRecordSeparator;
        line += field;
    }
    return line;
}

void LoadRecordFile(TStrings& List, const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    // The whole file is read into one buffer; an empty file skips ReadBuffer and gives List empty
    // text.
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    if (!text.empty()) file.ReadBuffer(text.data(), text.size());
    List.SetText(text);
}

void SaveRecordFile(const TStrings& List, const std::string& FileName) { SaveRecordText(List.Text(), FileName); }

void SaveRecordText(const std::string& Text, const std::string& FileName) {
    // Replaced whole: a crash or a full disk leaves the old file or the new one, never a
    // cut one, and the file keeps who may read it (the passwords are only scrambled).
    // The cost is one wait for the disk.
    if (!win::ReplaceFileContents(FileName, Text))
        throw EFCreateError("Cannot create file " + FileName + ": " + win::ErrorText(win::GetLastError()));
}

bool CheckUserPassword(const TStrings& Users, const std::string& Name, const std::string& Password) {
    for (int i = 0; i < Users.Count(); ++i) {
        const std::string line = Users.Strings(i);
        // The stored field is unscrambled by the same mapping and compared with the clear
        // Password.
        if (RecordField(line, ufLogin) == Name && ScramblePassword(RecordField(line, ufPassword)) == Password)
            return true;
    }
    return false;
}

int FindUserIndex(const TStrings& Users, const std::string& Name) {
    for (int i = 0; i < Users.Count(); ++i)
        if (RecordField(Users.Strings(i), ufLogin) == Name) return i;
    return -1;
}

std::string GetUserHomeDir(const TStrings& Users, const std::string& Name) {
    const int index = FindUserIndex(Users, Name);
    return index < 0 ? std::string("/") : RecordField(Users.Strings(index), ufHomeDir);
}

std::vector<TUserDir> ReadUserDirs(const std::string& UsersFolder, const std::string& Login) {
    std::vector<TUserDir> dirs;
    const std::string fileName = UsersFolder + UserDirFileName(Login);
    // A user without a file has no virtual folders; this is not an error.
    if (!FileExists(fileName)) return dirs;
    TStringList lines;
    LoadRecordFile(lines, fileName);
    for (int i = 0; i < lines.Count(); ++i)
        dirs.push_back({RecordField(lines.Strings(i), udRealDir), RecordField(lines.Strings(i), udRights),
                        RecordField(lines.Strings(i), udAlias)});
    return dirs;
}

void WriteUserDirs(const std::string& UsersFolder, const std::string& Login, const std::vector<TUserDir>& Dirs) {
    TStringList lines;
    for (const TUserDir& dir : Dirs)
        lines.Add(RecordLine({dir.RealDir, dir.Rights, dir.Alias}));
    SaveRecordFile(lines, UsersFolder + UserDirFileName(Login));
}

std::string JoinUserDirs(const std::vector<TUserDir>& Dirs, std::string TUserDir::*Field) {
    std::string list;
    for (std::size_t i = 0; i < Dirs.size(); ++i) {
        if (i > 0) list += '|';
        // Field picks the member: with &TUserDir::Rights two lines give "rw---|r----", and no
        // lines give an empty string.
        list += Dirs[i].*Field;
    }
    return list;
}

std::string GetVirtualFolderList(const std::string& UsersFolder, const std::string& Name) {
    return JoinUserDirs(ReadUserDirs(UsersFolder, Name), &TUserDir::RealDir);
}
