#pragma once
// Real shared libraries for the cases that need a file which is an ELF object
// and not a PE file, found where this process loaded them rather than at a
// path that holds on one architecture only.

#include <string>

namespace testsupport {

// The full path of the C library this process runs on (libc.so.*); empty
// when none is loaded under that name, which the caller reports as a failure.
std::string LoadedCLibrary();

} // namespace testsupport
