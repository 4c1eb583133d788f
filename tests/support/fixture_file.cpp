/*
 * Builds a fixture's path from the source directory fixed at compile time.
 */
#include "support/fixture_file.h"

namespace testsupport {

std::string FixtureFile(const std::string& folder, const std::string& name) {
    return std::string(VIMBRELO_SOURCE_DIR) + "/tests/" + folder + "/fixtures/" + name;
}

}  // namespace testsupport
