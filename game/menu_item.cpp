/*
 * Builds a menu line, cutting its text to 39 characters if longer.
 */
#include "game/menu_item.h"

#include "game/fixed_text.h"

MenuItem::MenuItem(const char* text) { CopyFixedText(label, text); }
