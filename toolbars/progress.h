// The progress procedure: a global procedure variable through which long work reports
// how far it has come (a fraction from 0 to 1), set by the unit's initialisation to the
// progress form's callback.
#pragma once

using TProgressProc = void (*)(float Fraction);

extern TProgressProc ProgressProc;
void InitializeProgress();
