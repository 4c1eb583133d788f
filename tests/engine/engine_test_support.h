// The engine tests' own fixture files; the shared fixtures are in tests/support.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/graphics.h"
#include "platform/control.h"
#include "platform/win32.h"
#include "support/device_test.h"

namespace engine_test {

inline std::string Fixture(const char* name) {
    return std::string(VIMBRELO_SOURCE_DIR) + "/tests/engine/fixtures/" + name;
}

// The world's level, segment and terrain tests still name the fixture, and what it brought in,
// from here.
using testsupport::DeviceTest;

}  // namespace engine_test
