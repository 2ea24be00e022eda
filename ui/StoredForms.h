// Stored forms: a text description of a component tree, read when a form is created.
//
//   // comments run to the end of the line
//   MainForm : TMainForm {
//     Caption = "Vantor"                  strings in double quotes (\" \\ \n \t \xHH),
//     ClientWidth = 400                   integers, floats, $hex
//     Color = clBtnFace                   identifiers: enumerations, colours, references
//     Font.Style = [fsBold]               sets; dotted paths reach owned objects
//     Lines = ("first" "second")          string lists
//     Columns = < { Caption = "Name" Width = 120 } { Caption = "Size" } >   collections
//     Icon.Data = hex(0001AB...)          binary data
//     OnCreate -> FormCreate              events bound to the form's handlers by name
//     Items = ("Ann" "ann@example.com" 2)  defined properties: values and lists of them
//                                         that the class reads and writes itself
//     Button1 : TButton { Left = 8 Top = 8 OnClick -> Button1Click }   nested components
//   }
//
// Components named in the text are created with the root as owner (nested controls take
// their enclosing control as parent), properties are set in order, references to other
// components are resolved once everything exists, and Loaded runs last.
#pragma once

#include <string>

#include "ui/Classes.h"
#include "ui/Streams.h"  // EReadError

// Reads text into root (a form or any component); EReadError names the line on failure,
// also when a component fails to finish loading (the line where it begins).
void ReadComponentText(TComponent* root, const std::string& text);
// The text of root and the components it owns, as ReadComponentText takes it back:
// properties that differ from their defaults (write-only ones never), defined
// properties that hold data, references to the root and the components it owns, and
// the events a stored form bound.
std::string WriteComponentText(TComponent* root);

// Registers every class of the class library with the property registry, once.
void RegisterStandardClasses();
