// The program folder: where the program keeps its settings, account files and the
// external libraries it loads, as the folder of the executable is on Windows.
// VANTOR_HOME, when set and not empty, names another folder; the run script and the
// tests use it so that nothing is ever written into a build or source tree by accident.
#pragma once

#include <string>

namespace win {

// POSIX path of the program folder, without a trailing '/' (except for "/" itself).
// Empty only when neither VANTOR_HOME nor the executable's own path can be read.
std::string ProgramFolder();
// POSIX path of the program file: the executable's name in the program folder, as the
// first item of a Windows program's command line names it. Empty when ProgramFolder()
// or the executable's name cannot be had.
std::string ProgramFile();

}  // namespace win
