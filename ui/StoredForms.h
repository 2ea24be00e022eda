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

// Reads text into root (a form or any component); EReadError names the line on failure.
void ReadComponentText(TComponent* root, const std::string& text);

// Registers every class of the class library with the property registry, once.
void RegisterStandardClasses();
