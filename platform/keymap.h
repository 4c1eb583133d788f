// Key code translation between SDL's scan codes and the platform's DirectInput and virtual keys.
#pragma once

namespace platform {

int ScancodeToDik(int sdlScancode);  // 0 when the key has no DirectInput code
int DikToVk(int dik);                // 0 when the key has no virtual key

}  // namespace platform
