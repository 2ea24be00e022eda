/*
 * Builds a status bar that accepts child controls, and registers its class once with the
 * design-time registry, exposing About as a string property.
 */
#include "toolbars/frstatus.h"

#include "ui/TypInfo.h"

TFriendlyStatusBar::TFriendlyStatusBar(TComponent* Owner) : TStatusBar(Owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
}

void RegisterFrStatusClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TFriendlyStatusBar>("TFriendlyStatusBar", "TStatusBar")
        .Creatable()
        .String("About", &TFriendlyStatusBar::About, &TFriendlyStatusBar::SetAbout);
}
