// Counts the program's heap allocations, for tests that frames allocate nothing.
#pragma once

namespace testsupport {

long AllocationCount();

}  // namespace testsupport
