/*
 * Keeps one global progress window with a needle gauge, built from a stored form description.
 * InitializeFmProgr creates it once and FinalizeFmProgr frees it. UpdateProgress, which
 * ProgressCallback forwards to, does nothing while no form exists. Otherwise it shows or hides the
 * form by the fraction and lets pending messages run so the needle repaints.
 */
#include "toolbars/FmProgr.h"

#include "ui/TypInfo.h"

TProgressForm* ProgressForm = nullptr;

namespace {

const char kProgressForm[] = R"(
ProgressForm : TProgressForm {
  Left = 11
  Top = 8
  Width = 275
  Height = 157
  Caption = "Progress"
  Font.Name = "System"
  Font.Height = -14
  Gauge1 : TGauge { Align = alClient Kind = gkNeedle ForeColor = clBlue Progress = 0 }
}
)";

}  // namespace

TProgressForm::TProgressForm(TComponent* AOwner) : TForm(AOwner) {
    // The class is registered before ReadStoredForm reads the description that names it.
    RegisterFmProgrClasses();
    BindField("Gauge1", Gauge1);
    ReadStoredForm(kProgressForm);
}

void InitializeFmProgr() {
    if (!ProgressForm) ProgressForm = new TProgressForm(nullptr);
}

void FinalizeFmProgr() {
    delete ProgressForm;
    ProgressForm = nullptr;
}

void ShowProgress(TProgressForm* Form, float Fraction) {
    if (Fraction <= 0.9999f) {
        if (!Form->Visible()) Form->Show();
        // The fraction becomes a rounded percent: 0.456 gives 45.6, so the needle is set to 46.
        // Exactly 0.9999 still shows and gives 100.
        Form->Gauge1->SetProgress(static_cast<int>(Round(static_cast<long double>(Fraction) * 100)));
    } else {
        Form->Hide();
    }
}

void UpdateProgress(float Fraction) {
    if (!ProgressForm) return;
    ShowProgress(ProgressForm, Fraction);
    Application->ProcessMessages();
}

void ProgressCallback(float Fraction) {
    UpdateProgress(Fraction);
}

void RegisterFmProgrClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    EnsureApplication();
    TClassRegistrar<TProgressForm>("TProgressForm", "TForm");
}
