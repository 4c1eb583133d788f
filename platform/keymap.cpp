#include "platform/keymap.h"

namespace platform {
int ScancodeToDik(int) { return 0; }
int DikToVk(int) { return 0; }
}  // namespace platform
