#include "server/SplashFormF.h"

#include "effects/EffectsClasses.h"
#include "effects/fxextcA.h"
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
    ReadStoredForm(kSplashFormFStoredForm);
}

void TSplashForm::FormCreate(TObject*) {
    const std::string clip = ProgramDir() + "working.avi";
    if (!FileExists(clip)) return;
    try {
        Animate1->SetFileName(clip);
        Animate1->SetActive(true);
    } catch (const Exception&) {
        // Only decoration: the window goes on without it.
    }
}
