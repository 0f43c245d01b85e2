// VEXAPlayer: the live player's process entry.
#include "player/PlayerApp.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    vexa::CPlayerApp app;
    return app.Run();
}
