/*
 * Translates keys in two steps: SDL scancode to DirectInput code, then DirectInput code to Windows
 * virtual key. Each step has a list of pairs written by hand, which MakeTable turns into a direct
 * lookup table at compile time, so a lookup is one bounds check and one array read. Zero means no
 * key in both tables, and it passes through the second step as zero, so the two functions can be
 * chained without a check between them.
 */
#include "platform/keymap.h"

#include <SDL_scancode.h>

#include <array>

#include "platform/dinput.h"
#include "platform/win32.h"

namespace {

// DirectInput codes that the programs never name.
constexpr int DikOem102 = 0x56;
// 0xB7 is 0x37, the code of DIK_MULTIPLY, with the high bit 0x80 set. DirectInput marks extended
// keys this way, so the bit must be kept to tell the two keys apart.
constexpr int DikSysRq = 0xB7;
constexpr int DikPause = 0xC5;
// 0xDB to 0xDD are also the values of VkOem4 to VkOem6 below. The two numberings overlap, so a
// number has a meaning only together with the table it is used in.
constexpr int DikLWin = 0xDB;
constexpr int DikRWin = 0xDC;
constexpr int DikApps = 0xDD;

// The from side becomes an array index and the to side a byte, so from must be below the size of
// the table built and to must fit 0 to 255.
struct KeyPair {
    int from;
    int to;
};

// The order of the rows has no effect, since each scancode stands here once. Two scancodes,
// BACKSLASH and NONUSHASH, give DIK_BACKSLASH, so the mapping cannot be turned round without
// losing one. A scancode left out, such as SDL_SCANCODE_F13, yields 0.
constexpr KeyPair ScancodePairs[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1},
    {SDL_SCANCODE_2, DIK_2},
    {SDL_SCANCODE_3, DIK_3},
    {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5},
    {SDL_SCANCODE_6, DIK_6},
    {SDL_SCANCODE_7, DIK_7},
    {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9},
    {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_Q, DIK_Q},
    {SDL_SCANCODE_W, DIK_W},
    {SDL_SCANCODE_E, DIK_E},
    {SDL_SCANCODE_R, DIK_R},
    {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_Y, DIK_Y},
    {SDL_SCANCODE_U, DIK_U},
    {SDL_SCANCODE_I, DIK_I},
    {SDL_SCANCODE_O, DIK_O},
    {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_A, DIK_A},
    {SDL_SCANCODE_S, DIK_S},
    {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_F, DIK_F},
    {SDL_SCANCODE_G, DIK_G},
    {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_J, DIK_J},
    {SDL_SCANCODE_K, DIK_K},
    {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},
    {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_C, DIK_C},
    {SDL_SCANCODE_V, DIK_V},
    {SDL_SCANCODE_B, DIK_B},
    {SDL_SCANCODE_N, DIK_N},
    {SDL_SCANCODE_M, DIK_M},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1},
    {SDL_SCANCODE_F2, DIK_F2},
    {SDL_SCANCODE_F3, DIK_F3},
    {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5},
    {SDL_SCANCODE_F6, DIK_F6},
    {SDL_SCANCODE_F7, DIK_F7},
    {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9},
    {SDL_SCANCODE_F10, DIK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DikOem102},
    {SDL_SCANCODE_F11, DIK_F11},
    {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DikSysRq},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_PAUSE, DikPause},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_LGUI, DikLWin},
    {SDL_SCANCODE_RGUI, DikRWin},
    {SDL_SCANCODE_APPLICATION, DikApps},
};

// The US layout's punctuation keys.
constexpr int VkOemPlus = 0xBB;
constexpr int VkOemComma = 0xBC;
constexpr int VkOemMinus = 0xBD;
constexpr int VkOemPeriod = 0xBE;
// The numbered names do not follow the order of the keys: by the pairs below, 1 is the semicolon,
// 2 the slash, 3 the grave accent, 4 and 6 the brackets, 5 the backslash and 7 the apostrophe.
constexpr int VkOem1 = 0xBA;
constexpr int VkOem2 = 0xBF;
constexpr int VkOem3 = 0xC0;
constexpr int VkOem4 = 0xDB;
constexpr int VkOem5 = 0xDC;
constexpr int VkOem6 = 0xDD;
constexpr int VkOem7 = 0xDE;
constexpr int VkOem102 = 0xE2;
// From here on the constants are lock, system and menu keys, no longer punctuation.
constexpr int VkCapital = 0x14;
constexpr int VkPause = 0x13;
constexpr int VkSnapshot = 0x2C;
constexpr int VkLWin = 0x5B;
constexpr int VkRWin = 0x5C;
constexpr int VkApps = 0x5D;
constexpr int VkNumLock = 0x90;
constexpr int VkScroll = 0x91;

constexpr int Vk(WPARAM key) { return static_cast<int>(key); }
// Relies on the ten numpad keys having consecutive codes: Numpad(7) is 0x60 + 7 = 0x67. The digit
// must be 0 to 9.
constexpr int Numpad(int digit) { return Vk(VK_NUMPAD0) + digit; }
// Counts from 1, hence the subtraction: FunctionKey(1) is VK_F1 itself and FunctionKey(12) is 0x70
// + 11 = 0x7B.
constexpr int FunctionKey(int n) { return Vk(VK_F1) + n - 1; }

// Every DirectInput code produced by ScancodePairs has a row here; a code added there needs one
// too, or its virtual key comes out as 0. Left and right Shift, Control and Alt merge into one
// virtual key each, and so do the two Enter keys, so the side cannot be recovered from the result.
// Letters and digits use their character codes. The numpad rows give digits whatever the state of
// Num Lock.
constexpr KeyPair VkPairs[] = {
    {DIK_ESCAPE, Vk(VK_ESCAPE)},
    {DIK_1, '1'},
    {DIK_2, '2'},
    {DIK_3, '3'},
    {DIK_4, '4'},
    {DIK_5, '5'},
    {DIK_6, '6'},
    {DIK_7, '7'},
    {DIK_8, '8'},
    {DIK_9, '9'},
    {DIK_0, '0'},
    {DIK_MINUS, VkOemMinus},
    {DIK_EQUALS, VkOemPlus},
    {DIK_BACK, Vk(VK_BACK)},
    {DIK_TAB, Vk(VK_TAB)},
    {DIK_Q, 'Q'},
    {DIK_W, 'W'},
    {DIK_E, 'E'},
    {DIK_R, 'R'},
    {DIK_T, 'T'},
    {DIK_Y, 'Y'},
    {DIK_U, 'U'},
    {DIK_I, 'I'},
    {DIK_O, 'O'},
    {DIK_P, 'P'},
    {DIK_LBRACKET, VkOem4},
    {DIK_RBRACKET, VkOem6},
    {DIK_RETURN, Vk(VK_RETURN)},
    {DIK_LCONTROL, Vk(VK_CONTROL)},
    {DIK_A, 'A'},
    {DIK_S, 'S'},
    {DIK_D, 'D'},
    {DIK_F, 'F'},
    {DIK_G, 'G'},
    {DIK_H, 'H'},
    {DIK_J, 'J'},
    {DIK_K, 'K'},
    {DIK_L, 'L'},
    {DIK_SEMICOLON, VkOem1},
    {DIK_APOSTROPHE, VkOem7},
    {DIK_GRAVE, VkOem3},
    {DIK_LSHIFT, Vk(VK_SHIFT)},
    {DIK_BACKSLASH, VkOem5},
    {DIK_Z, 'Z'},
    {DIK_X, 'X'},
    {DIK_C, 'C'},
    {DIK_V, 'V'},
    {DIK_B, 'B'},
    {DIK_N, 'N'},
    {DIK_M, 'M'},
    {DIK_COMMA, VkOemComma},
    {DIK_PERIOD, VkOemPeriod},
    {DIK_SLASH, VkOem2},
    {DIK_RSHIFT, Vk(VK_SHIFT)},
    {DIK_MULTIPLY, Vk(VK_MULTIPLY)},
    {DIK_LMENU, Vk(VK_MENU)},
    {DIK_SPACE, Vk(VK_SPACE)},
    {DIK_CAPITAL, VkCapital},
    {DIK_F1, FunctionKey(1)},
    {DIK_F2, FunctionKey(2)},
    {DIK_F3, FunctionKey(3)},
    {DIK_F4, FunctionKey(4)},
    {DIK_F5, FunctionKey(5)},
    {DIK_F6, FunctionKey(6)},
    {DIK_F7, FunctionKey(7)},
    {DIK_F8, FunctionKey(8)},
    {DIK_F9, FunctionKey(9)},
    {DIK_F10, FunctionKey(10)},
    {DIK_NUMLOCK, VkNumLock},
    {DIK_SCROLL, VkScroll},
    {DIK_NUMPAD7, Numpad(7)},
    {DIK_NUMPAD8, Numpad(8)},
    {DIK_NUMPAD9, Numpad(9)},
    {DIK_SUBTRACT, Vk(VK_SUBTRACT)},
    {DIK_NUMPAD4, Numpad(4)},
    {DIK_NUMPAD5, Numpad(5)},
    {DIK_NUMPAD6, Numpad(6)},
    {DIK_ADD, Vk(VK_ADD)},
    {DIK_NUMPAD1, Numpad(1)},
    {DIK_NUMPAD2, Numpad(2)},
    {DIK_NUMPAD3, Numpad(3)},
    {DIK_NUMPAD0, Numpad(0)},
    {DIK_DECIMAL, Vk(VK_DECIMAL)},
    {DikOem102, VkOem102},
    {DIK_F11, FunctionKey(11)},
    {DIK_F12, FunctionKey(12)},
    {DIK_NUMPADENTER, Vk(VK_RETURN)},
    {DIK_RCONTROL, Vk(VK_CONTROL)},
    {DIK_DIVIDE, Vk(VK_DIVIDE)},
    {DikSysRq, VkSnapshot},
    {DIK_RMENU, Vk(VK_MENU)},
    {DikPause, VkPause},
    {DIK_HOME, Vk(VK_HOME)},
    {DIK_UP, Vk(VK_UP)},
    {DIK_PRIOR, Vk(VK_PRIOR)},
    {DIK_LEFT, Vk(VK_LEFT)},
    {DIK_RIGHT, Vk(VK_RIGHT)},
    {DIK_END, Vk(VK_END)},
    {DIK_DOWN, Vk(VK_DOWN)},
    {DIK_NEXT, Vk(VK_NEXT)},
    {DIK_INSERT, Vk(VK_INSERT)},
    {DIK_DELETE, Vk(VK_DELETE)},
    {DikLWin, VkLWin},
    {DikRWin, VkRWin},
    {DikApps, VkApps},
};

// Spreads the pairs over an array indexed by from. If a from value stood twice, the later row
// would win. Because the results are constexpr, an index outside N stops the build, but a to value
// above 255 would be cut to its low byte by the cast without an error.
template <size_t N>
constexpr std::array<unsigned char, N> MakeTable(const KeyPair* pairs, size_t count) {
    // The braces zero the array, and that is what makes keys without a row read as 0.
    std::array<unsigned char, N> table{};
    for (size_t i = 0; i < count; ++i)
        table[pairs[i].from] = static_cast<unsigned char>(pairs[i].to);
    return table;
}

// The size matches the bound tested in ScancodeToDik; change them together.
constexpr auto ScancodeTable =
    MakeTable<SDL_NUM_SCANCODES>(ScancodePairs, sizeof(ScancodePairs) / sizeof(ScancodePairs[0]));
// DirectInput key codes fit a byte, so 256 entries cover them all, up to DikApps at 0xDD and
// beyond.
constexpr auto VkTable = MakeTable<256>(VkPairs, sizeof(VkPairs) / sizeof(VkPairs[0]));

}  // namespace

namespace platform {

// For the A key, scancode 4 gives DIK_A, 0x1E, and DikToVk turns that into 'A', 0x41.
int ScancodeToDik(int sdlScancode) {
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return ScancodeTable[static_cast<size_t>(sdlScancode)];
}

// Numpad Enter, for instance, arrives as DIK_NUMPADENTER and leaves as VK_RETURN, like the main
// Enter key. Callers that must tell such keys apart need to keep the DirectInput code.
int DikToVk(int dik) {
    if (dik < 0 || dik > 255) return 0;
    return VkTable[static_cast<size_t>(dik)];
}

}  // namespace platform
