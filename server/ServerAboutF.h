// The about box: the program's name, its version and what it is. Created when the main
// window's "&About" is chosen, shown modally and freed when closed.
#pragma once

#include "ui/Forms.h"

class TButton;
class TLabel;

class TServerAbout : public TForm {
public:
    explicit TServerAbout(TComponent* Owner);

    TLabel* VersionLabel = nullptr;
    TButton* OkBtn = nullptr;
};
