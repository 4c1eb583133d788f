// Reads the same bytes with the number reader and with the C library's scanf, each from its own
// stream, integers and floats in the order that the first byte picks, as the programs' text files
// mix them. Where scanf reads a value the reader must read the same and stop at the same place;
// where scanf reads none, or no int or no finite float, the reader must refuse. Reading stops at
// the first refusal, as the programs' files do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/number_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t order = data[0];
    FILE* ours = fuzzsupport::OpenBytes(data + 1, size - 1);
    FILE* theirs = fuzzsupport::OpenBytes(data + 1, size - 1);
    for (int i = 0; i < 64; ++i) {
        bool readOurs = false;
        bool readTheirs = false;
        if ((order >> (i % 8)) & 1) {
            int a = 0;
            int b = 0;
            readOurs = ReadInt(ours, &a);
            readTheirs = fuzzsupport::ScanInt(theirs, &b);
            if (readOurs && readTheirs && a != b) std::abort();
        } else {
            float a = 0.0f;
            float b = 0.0f;
            readOurs = ReadFloat(ours, &a);
            readTheirs = fuzzsupport::ScanFloat(theirs, &b);
            if (readOurs && readTheirs && std::memcmp(&a, &b, sizeof a) != 0) std::abort();
        }
        if (readOurs != readTheirs) std::abort();
        if (!readOurs) break;
        if (std::ftell(ours) != std::ftell(theirs)) std::abort();
    }
    std::fclose(ours);
    std::fclose(theirs);
    return 0;
}
