// Window placement kept in an INI file or under a registry key: the default names of
// the store and of a component's section, and the saving and loading of a form's
// placement (flags, state, minimised and maximised positions, normal rectangle) under
// the keys "Flags", "ShowCmd", "MinMaxPos" and "NormPos", the last two also under a
// name suffixed with the screen size, so that each screen size keeps its own.
#pragma once

#include <string>

#include "ui/Forms.h"

// "" for nullptr; a form: its class name; a control: its form's class name followed by
// its name (its parent's name without a form); another component owned by a form:
// "<form class>.<name>"; else its name.
std::string PlacementSectionName(TComponent* Component);
// The program file's name with the extension ".INI", without a folder (so the file lives
// in the configuration folder).
std::string PlacementFileName();
// "Software\" and the program file's name without extension.
std::string PlacementRegistryKey();
// "(<width>x<height>)" of the screen in pixels.
std::string ScreenSuffix();

// Writes Form's placement into Section of Store (a TIniFile or TRegIniFile). A form whose
// normal rectangle lies on no screen (parked off screen) writes none of it: the store
// keeps the last placement saved while the form could be seen.
void SaveWindowPlacement(TCustomForm* Form, TObject* Store, const std::string& Section);
// Reads the placement back: the position and size (fitted to the screen's work area; a
// damaged rectangle keeps the form's own) and the window state, each when asked.
void LoadWindowPlacement(TCustomForm* Form, TObject* Store, const std::string& Section, bool LoadPosition,
                         bool LoadState);

// Store access for a TIniFile or a TRegIniFile; with any other object a read gives the
// default and a write does nothing.
std::string IniReadString(TObject* Store, const std::string& Section, const std::string& Key,
                          const std::string& Default);
void IniWriteString(TObject* Store, const std::string& Section, const std::string& Key, const std::string& Value);
int IniReadInteger(TObject* Store, const std::string& Section, const std::string& Key, int Default);
void IniWriteInteger(TObject* Store, const std::string& Section, const std::string& Key, int Value);
void IniEraseSection(TObject* Store, const std::string& Section);
