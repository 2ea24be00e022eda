/*
 * Builds the about box from its stored form, then replaces the version label's caption with the
 * build's version string.
 */
#include "server/ServerAboutF.h"

#include "server/ServerClasses.h"
#include "ui/StdCtrls.h"

extern const char kServerAboutFStoredForm[];

TServerAbout::TServerAbout(TComponent* Owner) : TForm(Owner) {
    RegisterServerClasses();
    BindField("VersionLabel", VersionLabel);
    BindField("OkBtn", OkBtn);
    ReadStoredForm(kServerAboutFStoredForm);
    VersionLabel->SetCaption("Version " VANTOR_VERSION);
}
