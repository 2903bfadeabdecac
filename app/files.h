#pragma once
// Files the main window reads and writes: expression files, results files and the settings
// file. The window reaches the disk only through FileSystem, so tests can replace it (CI runs
// as root, where no permission bit makes a file unwritable). Results files are GBK text (the
// code page their Chinese users' systems write), whatever the locale; expression files are GBK
// or UTF-8. Both are converted by the file layer's converter (fileio/textcodec.h), the one the
// command line uses too.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "app/errorhandler.h"
#include "fileio/diskfiles.h"

namespace app {

// The short text of an input/output failure for a system error number
// ("File not found", "File access denied", "Too many open files", "Disk full", "I/O error %d";
// a folder where a file should be is "File access denied").
QString IoErrorText(int code);

class IoError : public Failure {
  public:
    explicit IoError(int code) : Failure(IoErrorText(code)), m_code(code) {}
    int code() const noexcept { return m_code; }

  private:
    int m_code;
};

struct FileSystem {
    virtual ~FileSystem() = default;
    // True when anything (a file, possibly unreadable) exists at the path.
    virtual bool exists(const QString& path) = 0;
    // The whole file; throws IoError.
    virtual QByteArray read(const QString& path) = 0;
    // Creates the folder and its missing parents; throws IoError.
    virtual void makeDirectories(const QString& folder) = 0;
    // Replaces the file in one step: on failure an earlier file of that name is untouched and
    // nothing half-written remains. Throws IoError.
    virtual void writeAtomically(const QString& path, const QByteArray& bytes) = 0;
};

// The system calls beneath the local disk's FileSystem: the layer the command line uses too.
using SystemCalls = fileio::SystemCalls;
using fileio::HostSystemCalls;

// The local disk on the given calls. Only regular files are read (a directory, a device or a
// pipe is refused as "File access denied": a device such as /dev/zero never ends). A regular
// file is written to a temporary beside it, flushed to the disk and renamed over the old one;
// a character device (/dev/null, /dev/full) is written in place; anything else is refused.
std::unique_ptr<FileSystem> MakeLocalFiles(SystemCalls& calls);

// The local disk on the host's calls: what the program uses.
FileSystem& LocalFiles();

// The expressions of an expression file, empty lines left out. The file is UTF-8 when it starts
// with the UTF-8 byte order mark or is valid UTF-8 with a non-ASCII character, else GBK
// (fileio::DetectEncoding). A line ends at LF (a CR
// anywhere in it is dropped, which covers CR LF), a Ctrl+Z ends the file, and the last line
// needs no line end. Lines are split on the raw bytes and decoded one by one, so a broken
// double-byte character cannot swallow a line end; what does not decode becomes U+FFFD as
// fileio::Decode says.
QStringList ReadExpressionLines(const QByteArray& bytes);

// A results file: each line followed by CR LF, in GBK. Characters GBK lacks become "?".
QByteArray EncodeResultsFile(const QStringList& lines);

} // namespace app
