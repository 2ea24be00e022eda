// The splash window: borderless, black and on top, in the middle of the screen, with the
// program's name in raised letters over a gradient, a line of what is going on and a
// small animation ("working.avi", made with the program). It shows from the program's
// start until the main window's first show, which frees it.
#pragma once

#include <string>

#include "ui/Forms.h"

class TAnimate;
class TFxFill;
class TFxLabelFill;

class TSplashForm : public TForm {
public:
    explicit TSplashForm(TComponent* Owner);

    TFxFill* FxFill1 = nullptr;            // the gradient, with its frame
    TFxLabelFill* FxLabelFill1 = nullptr;  // the program's name
    TFxLabelFill* FxLabelFill2 = nullptr;  // what is going on: "Preparing application..."
    TAnimate* Animate1 = nullptr;

    // Starts the animation; a clip that is missing or cannot be played hides it, as it
    // is only there to be looked at.
    void FormCreate(TObject* Sender);
};

constexpr char kSplashClip[] = "working.avi";

// The splash animation's file (a Windows path): in the program folder, else beside the
// executable, where the program finds its libraries too; empty when neither holds it.
std::string SplashClipFile();

// The splash window while it shows, else nullptr.
extern TSplashForm* SplashForm;
