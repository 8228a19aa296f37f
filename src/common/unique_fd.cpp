#include "common/unique_fd.h"

#ifdef _WIN32
// The C runtime's descriptors, which the file reader opens by wide name.
#include <io.h>
#else
#include <unistd.h>
#endif

namespace common {

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) {
#ifdef _WIN32
        ::_close(fd_);
#else
        ::close(fd_);
#endif
    }
    fd_ = fd;
}

} // namespace common
