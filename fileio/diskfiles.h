#pragma once
// The file layer under the window and the command line: whole files read (the settings file),
// expression files read a line at a time (expressionreader.h), results and settings files
// replaced in one step (replacement.h). Every system call goes
// through SystemCalls, so tests can make any single step fail the way a full disk, a lost
// permission, a bad sector or an exhausted descriptor table makes it fail (CI runs as root,
// where no permission bit makes a file unwritable).
//
// Failures are reported as the system's error number (errno), never as a half-done result.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace fileio {

// One member per system call; each returns what the POSIX call returns and sets errno.
struct SystemCalls {
    virtual ~SystemCalls() = default;
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual int stat(const char* path, struct stat* info) = 0;
    virtual int fstat(int fd, struct stat* info) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t write(int fd, const void* buffer, std::size_t size) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
    virtual int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) = 0;
    virtual ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) = 0;
};

// The operating system's own calls.
SystemCalls& HostSystemCalls();

// Where the bytes of a file being read go.
struct ByteSink {
    virtual ~ByteSink() = default;
    virtual void reserve(std::size_t size) = 0;
    virtual void append(const char* bytes, std::size_t size) = 0;
};

// Reads a whole regular file into `sink`; 0, or the error number. Opening never waits (a FIFO
// without a writer would block for good) and anything but a regular file is refused with
// EACCES: a device such as /dev/zero never ends. A failing close is a failure too.
int ReadRegularFile(SystemCalls& calls, const std::string& path, ByteSink& sink);

// What a replacement may do with a path that is not a regular file.
// Replacing a file: see FileReplacement in replacement.h.
enum class Targets {
    CharacterDevices,        // /dev/null, /dev/full written in place; pipes refused
    CharacterDevicesAndPipes // also FIFOs and /dev/stdout on a pipe, opened and waited for
};

// Replaces the file at `path` with `bytes` in one step, as FileReplacement (replacement.h) does:
// a failure at any step, or a kill at any instant, leaves an earlier file as it was and no other
// file behind. 0, or the error number.
int ReplaceFile(SystemCalls& calls, const std::string& path, std::string_view bytes,
                Targets targets = Targets::CharacterDevices);

} // namespace fileio
