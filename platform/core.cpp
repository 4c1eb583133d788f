#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/internal.h"

namespace {

struct Failure {
    int times = -1;
    HRESULT result = E_FAIL;
};

struct CoreState {
    bool headlessSet = false;
    bool headless = false;
    std::map<std::string, Failure, std::less<>> failures;
    std::map<std::string, int, std::less<>> calls;
    bool envFailuresRead = false;
    bool drawLog = false;
    std::vector<control::DrawCall> currentLog;
    std::vector<control::DrawCall> lastLog;
};

CoreState& State() {
    static CoreState state;
    return state;
}

void ReadEnvironmentFailures(CoreState& s) {
    if (s.envFailuresRead) return;
    // Set before the parsing, so the variable is read once until Reset clears the flag.
    s.envFailuresRead = true;
    const char* list = std::getenv("PLATFORM_FAIL");
    if (list == nullptr) return;
    std::stringstream stream(list);
    std::string name;
    while (std::getline(stream, name, ',')) {
        if (!name.empty()) s.failures[name] = Failure{};
    }
}

bool EnvironmentEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

}  // namespace

namespace platform {

bool Headless() {
    CoreState& s = State();
    if (!s.headlessSet) {
        // Only tests ask for it: a player without a display must hear so, not get an invisible run.
        const char* flag = std::getenv("PLATFORM_HEADLESS");
        s.headless = flag != nullptr && std::strcmp(flag, "1") == 0;
        s.headlessSet = true;
    }
    return s.headless;
}

const char* DisplayDrivers() {
    // Only drivers that show a window to someone: the library's stand-ins without a screen would
    // make the same invisible run as headless.
    static std::string drivers;
    drivers.clear();
    if (!EnvironmentEmpty("DISPLAY")) drivers += "x11,";
    if (!EnvironmentEmpty("WAYLAND_DISPLAY")) drivers += "wayland,";
    drivers += "KMSDRM";
    return drivers.c_str();
}

void ReportNoDisplay(const char* reason) {
    if (!EnvironmentEmpty("DISPLAY")) {
        std::fprintf(stderr, "Cannot open display \"%s\"", std::getenv("DISPLAY"));
    } else if (!EnvironmentEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "Cannot open Wayland display \"%s\"", std::getenv("WAYLAND_DISPLAY"));
    } else {
        std::fprintf(stderr, "Cannot open a display: DISPLAY is not set");
    }
    std::fprintf(stderr, " (%s)\n", reason);
}

bool ForceRenderer() {
    static const bool force = [] {
        const char* flag = std::getenv("PLATFORM_RENDERER");
        return flag != nullptr && std::strcmp(flag, "1") == 0;
    }();
    return force;
}

bool ShouldFail(const char* name, HRESULT* result) {
    CoreState& s = State();
    ReadEnvironmentFailures(s);
    // Heterogeneous lookups: counting a call allocates only the first time it is seen.
    std::string_view key(name);
    auto counted = s.calls.find(key);
    if (counted == s.calls.end()) counted = s.calls.emplace(std::string(key), 0).first;
    ++counted->second;
    if (s.failures.empty()) return false;
    auto it = s.failures.find(key);
    if (it == s.failures.end()) return false;
    if (result != nullptr) *result = it->second.result;
    // With times at 2 the first call leaves 1 and the second erases the entry, so the third
    // succeeds; -1 is never counted down. The result is copied first because the entry may go.
    if (it->second.times > 0 && --it->second.times == 0) s.failures.erase(it);
    return true;
}

bool DrawLogOn() { return State().drawLog; }

void LogCall(control::DrawCall&& call) {
    CoreState& s = State();
    if (s.drawLog) s.currentLog.push_back(std::move(call));
}

void EndFrameLog() {
    CoreState& s = State();
    if (!s.drawLog) return;
    // Swapping lets both vectors keep their storage from frame to frame.
    s.lastLog.swap(s.currentLog);
    s.currentLog.clear();
}

}  // namespace platform

namespace control {

void Reset() {
    platform::ResetRuntime();
    platform::ResetFonts();
    platform::ResetDevices();
    platform::ResetWindows();
    // Cleared after the other parts, so that calls they count or log while resetting are dropped
    // too.
    CoreState& s = State();
    s.failures.clear();
    s.calls.clear();
    s.envFailuresRead = false;
    s.drawLog = false;
    s.currentLog.clear();
    s.lastLog.clear();
}

void SetHeadless(bool headless) {
    CoreState& s = State();
    s.headless = headless;
    s.headlessSet = true;
}

bool IsHeadless() { return platform::Headless(); }

void FailCall(const std::string& name, int times, HRESULT result) {
    // A stored 0 would never be counted down and would fail every call.
    if (times == 0) return;
    State().failures[name] = Failure{times, result};
}

void ClearFailures() { State().failures.clear(); }

int CallCount(const std::string& name) {
    CoreState& s = State();
    auto it = s.calls.find(name);
    return it == s.calls.end() ? 0 : it->second;
}

void SetDrawLog(bool on) {
    CoreState& s = State();
    s.drawLog = on;
    if (!on) {
        s.currentLog.clear();
        s.lastLog.clear();
    }
}

// The next Present swaps and clears the vectors, so copy the entries that must last longer.
const std::vector<DrawCall>& LastFrameLog() { return State().lastLog; }
const std::vector<DrawCall>& CurrentFrameLog() { return State().currentLog; }

}  // namespace control
