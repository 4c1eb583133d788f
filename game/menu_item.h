// One line of a menu screen.
#pragma once

struct MenuItem {
    explicit MenuItem(const char* text);

    char label[40];
};
