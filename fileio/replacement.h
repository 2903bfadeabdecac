#pragma once
// A results or settings file replaced by a stream of bytes. Nothing appears under the file's
// name until the new content is complete: the bytes go into an unnamed file in the same folder
// (O_TMPFILE), which is flushed to the disk and only then given a name and moved over the old
// file. A failure at any step, an abandoned replacement, or a kill at any instant (a power cut,
// the OOM killer, a logout) leaves either the old file or the complete new one, and no other
// file. Memory stays at one buffer however long the file grows.
//
// Where the folder's file system has no unnamed files, a temporary of a recognisable hidden
// name (".NAME.velmora-PID-RANDOM.tmp") takes their place; one that a killed writer left is
// removed by the next replacement in that folder. Such a name is also used for the instant
// between naming the unnamed file and moving it over an existing one.

#include "fileio/diskfiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace fileio {

// The file a path names after following its symbolic links, also links whose target does not
// exist yet (the file they name is created and the link stays). A path that is no link is
// returned as it is. 0, or the error number (ELOOP for a cycle).
int ResolveLinks(const std::string& path, std::string& target);

// The identity of a file for telling whether two paths or descriptors are one file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

class FileReplacement {
public:
    explicit FileReplacement(SystemCalls& calls = HostSystemCalls());
    ~FileReplacement(); // abandons a replacement that was not committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts replacing the file at `path`. Through a link, the file it names is replaced and
    // the link stays. A device (and, when allowed, a pipe) is opened to be written in place;
    // a folder gives EISDIR, anything else that is no regular file EACCES. 0, or the error.
    int begin(const std::string& path, Targets targets = Targets::CharacterDevices);

    // Appends bytes; they reach the disk a buffer at a time. The first failure sticks: 0, or
    // the error number, for this write and every later one.
    int write(std::string_view bytes);

    // Puts the complete file in place: flushed to the disk, named, moved over the old file. An
    // existing file keeps its permissions. 0, or the error number, the old file then untouched.
    int commit();

    // Drops what was written; the old file stays as it was.
    void abandon();

    // The regular file being replaced, when there is one (for same-file checks).
    std::optional<FileIdentity> replacing() const { return m_replacing; }

private:
    enum class Mode { Idle, Unnamed, Named, InPlace };
    int flushBuffer();
    int finishUnnamed();

    SystemCalls& m_calls;
    Mode m_mode = Mode::Idle;
    int m_fd = -1;
    int m_error = 0;
    bool m_existing = false;
    std::string m_target;
    std::string m_temporary; // the named temporary, while one exists
    std::string m_buffer;
    std::optional<FileIdentity> m_replacing;
};

} // namespace fileio
