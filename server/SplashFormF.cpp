/*
 * Builds the splash window from its stored form and, on creation, plays the splash clip when one
 * is found, hiding the animation control otherwise.
 */
#include "server/SplashFormF.h"

#include "effects/EffectsClasses.h"
#include "effects/fxextcA.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "server/Accounts.h"
#include "server/ServerClasses.h"
#include "ui/ComCtrls.h"
#include "ui/FileUtils.h"

extern const char kSplashFormFStoredForm[];

TSplashForm* SplashForm = nullptr;

TSplashForm::TSplashForm(TComponent* Owner) : TForm(Owner) {
    RegisterServerClasses();
    RegisterHandler("FormCreate", &TSplashForm::FormCreate);
    BindField("FxFill1", FxFill1);
    BindField("FxLabelFill1", FxLabelFill1);
    BindField("FxLabelFill2", FxLabelFill2);
    BindField("Animate1", Animate1);
    // The classes, the handler and the fields are registered by name before the stored form is
    // read.
    ReadStoredForm(kSplashFormFStoredForm);
}

// The program folder is tried first; an empty executable folder means no second place to look, and
// the path beside the executable is converted to Windows form before it is checked.
std::string SplashClipFile() {
    const std::string inProgramFolder = ProgramDir() + kSplashClip;
    if (FileExists(inProgramFolder)) return inProgramFolder;
    const std::string executableFolder = win::ExecutableFolder();
    if (executableFolder.empty()) return std::string();
    const std::string besideExecutable = win::ToWindowsPath(executableFolder + "/" + kSplashClip);
    return FileExists(besideExecutable) ? besideExecutable : std::string();
}

void TSplashForm::FormCreate(TObject*) {
    const std::string clip = SplashClipFile();
    // Only Exception is caught here; a failure of any other type still propagates.
    try {
        if (!clip.empty()) {
            Animate1->SetFileName(clip);
            Animate1->SetActive(true);
        }
    } catch (const Exception&) {
        // Only decoration: the window goes on without it.
    }
    // A control with no clip would show as a black square on the gradient.
    Animate1->SetVisible(Animate1->Open());
}
