#pragma once
// How the file layer reads a failed system call: its error number, and a close that must not
// hide the failure before it. Internal to fileio/.

#include "fileio/diskfiles.h"

#include <cerrno>

namespace fileio::detail {

// errno after a failed call; one that failed without saying why counts as an I/O error.
inline int LastError() {
    return errno != 0 ? errno : EIO;
}

// Closes a descriptor whose use already failed: that first failure is the one reported.
inline void CloseQuietly(SystemCalls& calls, int fd) {
    const int saved = errno;
    calls.close(fd);
    errno = saved;
}

} // namespace fileio::detail
