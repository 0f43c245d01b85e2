// vexabox: the launcher's process entry. The demo's own copy of the program
// is built from this file with a short feed start delay, so that its
// notices come within seconds; the shipped program always waits the full
// delay and reads no setting for it.
#include "launcher/BoxApp.h"

#include <windows.h>

#ifndef VEXA_FEED_START_DELAY_MS
#define VEXA_FEED_START_DELAY_MS 120000
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    vexa::CBoxApp app(VEXA_FEED_START_DELAY_MS);
    return app.Run();
}
