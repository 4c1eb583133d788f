// Key code tables: SDL's scan codes to DirectInput's, and DirectInput's to virtual keys.
#pragma once

namespace platform {

int ScancodeToDik(int sdlScancode);  // 0 for a key DirectInput has no code for
int DikToVk(int dik);                // 0 for a key without a virtual key

}  // namespace platform
