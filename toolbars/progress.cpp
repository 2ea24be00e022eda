/*
 * Initialisation points the global progress procedure at the progress form's callback.
 */
#include "toolbars/progress.h"

#include "toolbars/FmProgr.h"

TProgressProc ProgressProc = nullptr;

void InitializeProgress() {
    ProgressProc = &ProgressCallback;
}
