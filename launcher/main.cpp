// vexabox: the launcher's process entry.
#include "launcher/BoxApp.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    vexa::CBoxApp app;
    return app.Run();
}
