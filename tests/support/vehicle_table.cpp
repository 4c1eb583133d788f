#include "support/vehicle_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "world/rider.h"
#include "world/wheel.h"

namespace testsupport {

const char* const VehicleColumns =
    "wheel.pos.x wheel.pos.y wheel.vel.x wheel.vel.y wheel.dv.x wheel.dv.y wheel.angle wheel.spin "
    "lean bodyVel.x bodyVel.y push bucketArm freeArm freeArmSpin bucketPos.x bucketPos.y "
    "holdsBucket";

VehicleState CaptureVehicle(const Wheel& wheel, const Rider& rider) {
    return VehicleState{{wheel.pos.x, wheel.pos.y, wheel.vel.x, wheel.vel.y, wheel.dv.x, wheel.dv.y,
                         wheel.angle, wheel.spin, rider.lean, rider.bodyVel.x, rider.bodyVel.y,
                         rider.push, rider.bucketArm, rider.freeArm, rider.freeArmSpin,
                         rider.bucketPos.x, rider.bucketPos.y, rider.holdsBucket ? 1.0f : 0.0f}};
}

namespace {

std::string ColumnName(size_t index) {
    std::istringstream names(VehicleColumns);
    std::string name;
    for (size_t i = 0; i <= index; ++i) names >> name;
    return name;
}

// %.9g gives every float back exactly, negative zero included.
std::string FormatVehicleTable(const std::vector<VehicleState>& states) {
    std::string text = std::string("# frame ") + VehicleColumns + "\n";
    char number[32];
    for (size_t frame = 0; frame < states.size(); ++frame) {
        text += std::to_string(frame);
        for (float value : states[frame].values) {
            std::snprintf(number, sizeof number, " %.9g", value);
            text += number;
        }
        text += "\n";
    }
    return text;
}

bool ParseVehicleTable(const std::string& path, std::vector<VehicleState>* states) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        size_t frame = 0;
        std::string value;
        if (!(fields >> frame) || frame != states->size()) return false;
        VehicleState state{};
        for (float& v : state.values) {
            if (!(fields >> value)) return false;
            char* end = nullptr;
            v = std::strtof(value.c_str(), &end);
            if (*end != '\0') return false;
        }
        states->push_back(state);
    }
    return true;
}

int CountVehicleDifferences(const std::vector<VehicleState>& actual,
                            const std::vector<VehicleState>& expected) {
    int differing = 0;
    for (size_t frame = 0; frame < actual.size() && frame < expected.size(); ++frame) {
        for (size_t i = 0; i < std::size(actual[frame].values); ++i) {
            float got = actual[frame].values[i];
            float want = expected[frame].values[i];
            if (std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want)) continue;
            // The first difference tells where the arithmetic left the stated order.
            if (differing++ == 0) {
                ADD_FAILURE() << "frame " << frame << " " << ColumnName(i) << ": "
                              << std::setprecision(9) << got << " (0x" << std::hex
                              << std::bit_cast<uint32_t>(got) << "), table " << std::dec << want
                              << " (0x" << std::hex << std::bit_cast<uint32_t>(want) << ")";
            }
        }
    }
    return differing;
}

}  // namespace

void ExpectVehicleTable(const std::vector<VehicleState>& actual, const std::string& path) {
    ASSERT_FALSE(actual.empty());
    if (const char* out = std::getenv("VIMBRELO_WRITE_TRAJECTORY")) {
        std::ofstream(out) << FormatVehicleTable(actual);
        GTEST_SKIP() << "wrote " << out;
    }
    std::vector<VehicleState> expected;
    ASSERT_TRUE(ParseVehicleTable(path, &expected)) << path;
    ASSERT_EQ(expected.size(), actual.size());
    int differing = CountVehicleDifferences(actual, expected);
    EXPECT_EQ(differing, 0) << "values off the table, of "
                            << actual.size() * std::size(actual[0].values);
}

}  // namespace testsupport
