// The account files and the password scrambling: "Users.dat", "Groups.dat",
// "Folders.dat" (one record a line, fields separated by the byte 0xB7) and the per-user
// ".dir" files in the folder "Users", all in the program folder. Strings are code page
// 1252 bytes, as the files hold them. The settings dialog owns the lists in memory; these
// functions read and look up records in them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

class TStrings;

// The program folder as a Windows path with its closing backslash ("C:\\srv\\vantor\\").
std::string ProgramDir();

// Fields of a line of "Users.dat".
enum TUserField {
    ufLogin = 1,
    ufPassword,
    ufGroup,
    ufUserName,
    ufTelephone,
    ufNotes,
    ufHomeDir,
    ufRights,
    ufSiteCommands,
    ufHomeAsRoot
};
// Fields of a line of "Groups.dat" (the kind: 0 administrative, 1 guest).
enum TGroupField { gfName = 1, gfDefaultDir, gfKind };
// Fields of a line of "Folders.dat" (the rights: "rwx" and six letters or '-').
enum TFolderField { ffName = 1, ffRoot, ffRealDir, ffRights };
// Fields of a line of a ".dir" file.
enum TUserDirField { udRealDir = 1, udRights, udAlias };

// The stored form of a password; the mapping is its own inverse, so the same call
// also gives the clear password back. Characters outside its three alphabets become
// the last character of the third and do not come back.
std::string ScramblePassword(const std::string& Text);

// Carriage returns, line feeds and the byte 0xDE of a user's notes as the file keeps
// them (0xFB, 0xFC, 0xFD), and back.
std::string EncodeNotes(const std::string& Notes);
std::string DecodeNotes(const std::string& Stored);

// What keeps Password from logging in once stored, as the end of the sentence "The
// password may not ..." ("hold the character \"", ...), or "" when nothing does. A
// character outside the scrambling's alphabets comes back as another one; a character
// stored as a blank is cut where it begins or ends the field, as readers trim; and
// blanks around the password itself are cut from every PASS.
std::string PasswordFault(const std::string& Password);

// What keeps Text from being a field of a record line ("a line break", ...), or "" when
// nothing does: the separator 0xB7 would split the line, a line break would end it and
// a NUL would cut it.
std::string RecordFieldFault(const std::string& Text);

// The account whose line serves every anonymous login, whatever name the client gave.
inline constexpr char kAnonymousLogin[] = "anonymous";

// "a b:c" -> "a_b_c.dir": the name of a user's file in the folder "Users".
std::string UserDirFileName(const std::string& Login);

// Field n of a record line, trimmed.
std::string RecordField(const std::string& Line, int Field);
// The record line of Fields, in their order, separated by 0xB7.
std::string RecordLine(std::initializer_list<std::string> Fields);

// The lines of a record file (CR LF, CR or LF ends) into List; raises EFOpenError when
// the file cannot be opened. A missing file is the caller's to test.
void LoadRecordFile(TStrings& List, const std::string& FileName);
// The whole list written as the file, CR LF after each line, through a temporary file
// beside it ("<name>.tmp") that replaces it at once; raises EFCreateError on failure and
// then leaves the old file as it was. The file keeps its permissions (and owner where the
// process may keep it); a new one is its owner's only.
void SaveRecordFile(const TStrings& List, const std::string& FileName);
// The same for the text of a whole file.
void SaveRecordText(const std::string& Text, const std::string& FileName);

// Look-ups in the user list. Names are compared exactly; the first line that matches
// decides, except for the password check, which tries every line of the name.
bool CheckUserPassword(const TStrings& Users, const std::string& Name, const std::string& Password);
int FindUserIndex(const TStrings& Users, const std::string& Name);
// The home folder of the first line of Name, or "/" when there is none.
std::string GetUserHomeDir(const TStrings& Users, const std::string& Name);
// One line of a user's ".dir" file: the real folder, its own five rights letters and
// the name clients see.
struct TUserDir {
    std::string RealDir;
    std::string Rights;
    std::string Alias;
};

// The lines of the ".dir" file of login, trimmed, in file order; none when the file
// does not exist.
std::vector<TUserDir> ReadUserDirs(const std::string& UsersFolder, const std::string& Login);
// The ".dir" file of login rewritten with Dirs, in their order, as SaveRecordFile writes
// (and raises).
void WriteUserDirs(const std::string& UsersFolder, const std::string& Login, const std::vector<TUserDir>& Dirs);

// The real folders of the lines of Name's ".dir" file in UsersFolder (a Windows path
// with its closing backslash), joined by '|' in file order; empty without a file.
std::string GetVirtualFolderList(const std::string& UsersFolder, const std::string& Name);
// One field of every line, joined by '|' in file order: the real folders, or their rights.
std::string JoinUserDirs(const std::vector<TUserDir>& Dirs, std::string TUserDir::*Field);
