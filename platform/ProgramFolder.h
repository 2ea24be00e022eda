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
// POSIX path of the running executable's own folder, whatever VANTOR_HOME says; empty
// when it cannot be read.
std::string ExecutableFolder();
// POSIX path of the program file: the executable's name in the program folder, as the
// first item of a Windows program's command line names it. Empty when ProgramFolder()
// or the executable's name cannot be had.
std::string ProgramFile();

// The name of the running program's file, without its folder ("vantor"); empty when the
// executable's path cannot be read.
std::string ProgramFileName();

// The user's configuration folder for the program, standing in for the Windows folder
// where a file named without a folder lives: $XDG_CONFIG_HOME/vantor, else
// ~/.config/vantor (POSIX path, no trailing '/').
std::string ConfigurationFolder();
// Makes the configuration folder (and its parents) when missing, private to the user;
// false when it cannot be made.
bool MakeConfigurationFolder();

}  // namespace win
