// A run of the vehicle as a table of floats a frame, kept as text that gives every float back
// bit for bit, and compared with a stored one.
#pragma once

#include <string>
#include <vector>

class Rider;
class Wheel;

namespace testsupport {

// What the physics writes into the wheel and the rider in one frame.
struct VehicleState {
    float values[18];
};
extern const char* const VehicleColumns;
constexpr int WheelXColumn = 0;
constexpr int WheelVelYColumn = 3;
constexpr int HoldsBucketColumn = 17;

VehicleState CaptureVehicle(const Wheel& wheel, const Rider& rider);
// Compares the run bit for bit with the stored table at path and names the first value off it.
// With VIMBRELO_WRITE_TRAJECTORY set to a file name, writes the run there instead and skips.
void ExpectVehicleTable(const std::vector<VehicleState>& actual, const std::string& path);

}  // namespace testsupport
