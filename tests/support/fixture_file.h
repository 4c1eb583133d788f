// Checked-in input files of the tests: tests/<folder>/fixtures/<name> in the source tree.
#pragma once

#include <string>

namespace testsupport {

std::string FixtureFile(const std::string& folder, const std::string& name);

}  // namespace testsupport
