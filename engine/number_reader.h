// Checked reading of the "%d" and "%f" values of the programs' text files: the input that scanf
// accepts for those formats, with a value out of range or not finite counting as unreadable
// instead of being undefined or stored.
#pragma once

#include <cstdio>

// Skips white space and reads one decimal integer with an optional sign. Returns false, and
// leaves *value alone, when no integer starts there or it does not fit in an int.
bool ReadInt(FILE* file, int* value);

// Skips white space and reads one floating-point number: sign, digits, point and exponent, in
// decimal or after "0x" in hexadecimal with a binary exponent.
// Returns false, and leaves *value alone, when no number starts there or its value is not a
// finite float ("nan", "inf", overflow).
bool ReadFloat(FILE* file, float* value);
