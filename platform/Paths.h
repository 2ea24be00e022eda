// Drive-letter paths on the POSIX file system, in one place. Drive C: is the root "/"
// unless set otherwise, so "C:\srv\ftp\" is "/srv/ftp/"; other drives exist only when
// given a root. Separators become '/' one way and '\' the other; names keep their case.
#pragma once

#include <string>

namespace win {

// Sets the POSIX folder that drive letter stands for; an empty root removes the drive.
void SetDriveRoot(char drive, const std::string& posixRoot);
std::string DriveRoot(char drive);

// "C:\a\b" -> "/a/b"; "\a" (current drive C:) -> "/a"; a relative path stays relative.
// A path on a drive that has no root gives "" (a path that names nothing).
std::string ToPosixPath(const std::string& windowsPath);
// "/a/b" -> "C:\a\b", through the drive whose root holds the path most closely.
std::string ToWindowsPath(const std::string& posixPath);

// A POSIX path without its trailing '/'s: "/a/b//" -> "/a/b"; "/" stays "/".
std::string WithoutTrailingSlash(std::string posixPath);

}  // namespace win
