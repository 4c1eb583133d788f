// Left for the world's level, segment and terrain tests until they include support/device_test.h.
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

using testsupport::DeviceTest;

}  // namespace engine_test
