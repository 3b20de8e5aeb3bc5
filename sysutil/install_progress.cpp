/*
 * Gives the progress bar position for each step, indexed by InstallStep.
 */
#include "sysutil/install_progress.h"

const int StepProgress[5] = {2, 20, 85, 99, 100};
