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

#include <functional>
#include <memory>
#include <string_view>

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

// The expressions of an expression file, read a line at a time.
struct ExpressionLines {
    virtual ~ExpressionLines() = default;
    // The next expression, empty lines left out; false at the end of the file. Throws IoError
    // for a read that fails, and for a failing close at the end.
    virtual bool next(QString& line) = 0;
};

// Where a replacement's bytes go, a piece at a time. Throws IoError.
struct ByteWriter {
    virtual ~ByteWriter() = default;
    virtual void write(std::string_view bytes) = 0;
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
    // An expression file opened to be read a line at a time (see ReadExpressionLines); throws
    // IoError. This one reads the whole file and splits it; the local disk streams it.
    virtual std::unique_ptr<ExpressionLines> openExpressionFile(const QString& path);
    // Replaces the file with the bytes `produce` writes, in one step, as writeAtomically does;
    // an exception from `produce` leaves the earlier file as it was. This one gathers the bytes
    // for writeAtomically; the local disk streams them.
    virtual void replaceFile(const QString& path, const std::function<void(ByteWriter&)>& produce);
};

// The system calls beneath the local disk's FileSystem: the layer the command line uses too.
using SystemCalls = fileio::SystemCalls;
using fileio::HostSystemCalls;

// The local disk on the given calls. Only regular files are read whole (a directory, a device
// or a pipe is refused as "File access denied": a device such as /dev/zero never ends); an
// expression file is read a line at a time, in memory that does not grow with it. A regular
// file is replaced as fileio::FileReplacement does (an unnamed file, flushed, named and moved
// over the old one); a character device (/dev/null, /dev/full) is written in place; anything
// else is refused.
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
// One line of a results file, CR LF included.
std::string EncodeResultsLine(QStringView line);

} // namespace app
