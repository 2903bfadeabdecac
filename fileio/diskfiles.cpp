/*
 * Reads a whole regular file into a sink and replaces a file's content, reaching the system
 * through a SystemCalls object that the caller passes in. HostSystemCalls supplies the one that
 * forwards to the real calls. Both operations return 0 on success and an error number otherwise;
 * reading does its own descriptor handling, while replacing hands its steps to a FileReplacement.
 */
#include "fileio/diskfiles.h"

#include "fileio/callerrors.h"
#include "fileio/replacement.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fileio {

namespace {

using detail::CloseQuietly;
using detail::LastError;

class HostCalls final : public SystemCalls {
  public:
    int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
    int stat(const char* path, struct stat* info) override { return ::stat(path, info); }
    int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
    ssize_t read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
    ssize_t write(int fd, const void* buffer, std::size_t size) override { return ::write(fd, buffer, size); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int fsync(int fd) override { return ::fsync(fd); }
    int close(int fd) override { return ::close(fd); }
    int rename(const char* from, const char* to) override { return ::rename(from, to); }
    int unlink(const char* path) override { return ::unlink(path); }
    int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override {
        return ::linkat(fromFolder, from, toFolder, to, flags);
    }
    ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        return ::pread(fd, buffer, size, offset);
    }
};

// A program started by exec does not inherit the descriptor, and opening a terminal does not make
// it the controlling one.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;



} // namespace

SystemCalls& HostSystemCalls() {
    static HostCalls calls;
    return calls;
}

// A failure partway leaves the pieces already appended in the sink, so its content counts only
// when the result is 0.
int ReadRegularFile(SystemCalls& calls, const std::string& path, ByteSink& sink) {
    errno = 0;
    // Opening never waits: O_NONBLOCK changes nothing for a regular file.
    const int fd = calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | kOpenFlags, 0);
    if (fd < 0)
        return LastError();
    struct stat info {};
    errno = 0;
    // Asking the descriptor, not the path, checks the very file that was opened, even if the path
    // is renamed meanwhile.
    if (calls.fstat(fd, &info) != 0) {
        const int error = LastError();
        CloseQuietly(calls, fd);
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        CloseQuietly(calls, fd);
        return EACCES;
    }
    // The size is only a hint for reserving; the loop reads until end of file, so a file that
    // grows or shrinks still works.
    if (info.st_size > 0)
        sink.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        // Cleared on each pass, so an EINTR left from an earlier read cannot be taken for this
        // one's error.
        errno = 0;
        const ssize_t got = calls.read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = LastError();
            CloseQuietly(calls, fd);
            return error;
        }
        if (got == 0)
            break;
        sink.append(buffer, static_cast<std::size_t>(got));
    }
    errno = 0;
    return calls.close(fd) == 0 ? 0 : LastError();
}

int ReplaceFile(SystemCalls& calls, const std::string& path, std::string_view bytes, Targets targets) {
    FileReplacement replacement(calls);
    // Each step runs only if the one before returned 0, and the first nonzero error is passed on.
    if (const int error = replacement.begin(path, targets))
        return error;
    if (const int error = replacement.write(bytes))
        return error;
    return replacement.commit();
}

} // namespace fileio
