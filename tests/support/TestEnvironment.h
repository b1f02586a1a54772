#pragma once

#include <QString>

namespace quilvaron::test {

// Points every per-user location (settings, cache, data, runtime) at a private
// temporary folder that lives for the whole test run, so that no test reads or
// writes a real user's files. Must run before the application object exists.
void isolateUserFolders();

// The temporary root made by isolateUserFolders().
QString isolatedRoot();

// The quilvaron executable built beside the tests, for tests that run it.
QString programPath();

} // namespace quilvaron::test
