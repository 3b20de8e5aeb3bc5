// The product client and the two partner downloaders of the sample product: each records how it
// was started and ends. They stand in for programs whose behaviour is not the installer's concern;
// in particular nothing is downloaded or sent ("-infohttp" reports only land in the record).
#include <windows.h>

#include "sample/tovra/sample_common.h"

#ifndef TOVRA_PROGRAM_NAME
#error TOVRA_PROGRAM_NAME names the program in the record
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const bool recorded = tovra::RecordCommandLine(TOVRA_PROGRAM_NAME);
    tovra::WaitWhileHeld(TOVRA_PROGRAM_NAME);
    return recorded ? 0 : 1;
}
