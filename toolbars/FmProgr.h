// TProgressForm: a small window with a needle gauge that the progress procedure shows,
// moves and hides during long work. One instance lives from the unit's initialisation
// (InitializeFmProgr, at start-up) to its finalisation; it owns nothing but its form.
#pragma once

#include "ui/Forms.h"
#include "ui/Gauges.h"

class TProgressForm : public TForm {
public:
    explicit TProgressForm(TComponent* AOwner);

    TGauge* Gauge1 = nullptr;
};

// The global progress form; nullptr outside initialisation and finalisation.
extern TProgressForm* ProgressForm;
void InitializeFmProgr();
void FinalizeFmProgr();

// Below 0.9999 the form shows (if hidden) with the needle at the fraction's percent;
// from there on it is hidden.
void ShowProgress(TProgressForm* Form, float Fraction);
// ShowProgress on the global form, then the pending messages are handled so the gauge
// repaints during long work.
void UpdateProgress(float Fraction);
// What the progress procedure variable holds.
void ProgressCallback(float Fraction);

void RegisterFmProgrClasses();
