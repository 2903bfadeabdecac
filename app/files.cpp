/*
 * Connects the program's file work to the fileio layer, turning its error codes into IoError
 * exceptions and its UTF-16 text into QString. LocalFileSystem streams expression files line by
 * line and writes results piece by piece into a replacement that takes effect on commit. The
 * FileSystem base class offers the same two operations built on whole-file read() and
 * writeAtomically(), so an implementation without streaming still works. The functions at the end
 * convert between file bytes and lines.
 */
#include "app/files.h"

#include "app/textconv.h"
#include "fileio/expressionreader.h"
#include "fileio/replacement.h"
#include "fileio/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string_view>

namespace app {

namespace {

// Zero means success; any other value is an errno code, which IoErrorText() can put into words.
void Check(int error) {
    if (error != 0)
        throw IoError(error);
}

// Collects a file's bytes in a QByteArray, reserved to the size the file had when opened.
struct ByteArraySink final : fileio::ByteSink {
    QByteArray bytes;
    void reserve(std::size_t size) override { bytes.reserve(static_cast<qsizetype>(size)); }
    void append(const char* data, std::size_t size) override { bytes.append(data, static_cast<qsizetype>(size)); }
};

class StreamedLines final : public ExpressionLines {
  public:
    explicit StreamedLines(SystemCalls& calls) : m_reader(calls) {}
    // Regular files only, as whole files are read: a device may never end and a FIFO may never
    // get a writer ("File access denied").
    void open(const QString& path) {
        Check(m_reader.open(QFile::encodeName(path).toStdString(), std::nullopt,
                            fileio::ExpressionReader::Accept::RegularFiles));
    }
    // Blank lines are skipped, so false means the end of the file, not an empty line. The reader's
    // next() gives no error code, so close() is checked before the end is reported; a failure
    // there throws instead of passing for a normal end.
    bool next(QString& line) override {
        while (m_reader.next(m_line)) {
            if (!m_line.empty()) {
                line = toUi(m_line);
                return true;
            }
        }
        Check(m_reader.close());
        return false;
    }

  private:
    fileio::ExpressionReader m_reader;
    std::u16string m_line;
};

class ReplacementWriter final : public ByteWriter {
  public:
    explicit ReplacementWriter(fileio::FileReplacement& replacement) : m_replacement(replacement) {}
    void write(std::string_view bytes) override { Check(m_replacement.write(bytes)); }

  private:
    fileio::FileReplacement& m_replacement;
};

class LocalFileSystem final : public FileSystem {
  public:
    explicit LocalFileSystem(SystemCalls& calls) : m_calls(calls) {}

    bool exists(const QString& path) override { return QFileInfo::exists(path); }

    QByteArray read(const QString& path) override {
        ByteArraySink sink;
        Check(fileio::ReadRegularFile(m_calls, QFile::encodeName(path).toStdString(), sink));
        // bytes is a member of the sink, so without the move a plain return would copy it.
        return std::move(sink.bytes);
    }

    void makeDirectories(const QString& folder) override {
        // mkpath() reports only true or false, so the reason is taken from errno. Clearing it
        // first keeps an older code from being blamed; EIO stands in when none was set.
        errno = 0;
        if (!QDir().mkpath(folder))
            throw IoError(errno != 0 ? errno : EIO);
    }

    void writeAtomically(const QString& path, const QByteArray& bytes) override {
        Check(fileio::ReplaceFile(m_calls, QFile::encodeName(path).toStdString(),
                                  std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    }

    std::unique_ptr<ExpressionLines> openExpressionFile(const QString& path) override {
        auto lines = std::make_unique<StreamedLines>(m_calls);
        lines->open(path);
        return lines;
    }

    // The order is begin, produce, commit. If a write inside produce fails with ENOSPC, Check()
    // throws through produce and commit() is never reached.
    void replaceFile(const QString& path, const std::function<void(ByteWriter&)>& produce) override {
        fileio::FileReplacement replacement(m_calls);
        Check(replacement.begin(QFile::encodeName(path).toStdString()));
        ReplacementWriter writer(replacement);
        produce(writer); // an exception abandons the replacement
        Check(replacement.commit());
    }

  private:
    SystemCalls& m_calls;
};

// The whole file split at once, for file systems that only read whole files.
class SplitLines final : public ExpressionLines {
  public:
    explicit SplitLines(QStringList lines) : m_lines(std::move(lines)) {}
    bool next(QString& line) override {
        if (m_next >= m_lines.size())
            return false;
        line = m_lines[m_next++];
        return true;
    }

  private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

struct GatheringWriter final : ByteWriter {
    QByteArray bytes;
    void write(std::string_view piece) override { bytes.append(piece.data(), static_cast<qsizetype>(piece.size())); }
};

} // namespace

// Needs memory for the whole file, but callers see the same lines as from the streaming version,
// since ReadExpressionLines() also drops blank ones.
std::unique_ptr<ExpressionLines> FileSystem::openExpressionFile(const QString& path) {
    return std::make_unique<SplitLines>(ReadExpressionLines(read(path)));
}

// Gathers everything in memory first, so an exception from produce leaves before writeAtomically()
// is called and the file is not touched.
void FileSystem::replaceFile(const QString& path, const std::function<void(ByteWriter&)>& produce) {
    GatheringWriter writer;
    produce(writer);
    writeAtomically(path, writer.bytes);
}

QString IoErrorText(int code) {
    switch (code) {
    case ENOENT:
        return QStringLiteral("File not found");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return QStringLiteral("File access denied");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Disk full");
    default:
        // Codes without a text of their own show their number: EIO, 5 on Linux, gives "I/O error
        // 5".
        return QStringLiteral("I/O error %1").arg(code);
    }
}

std::unique_ptr<FileSystem> MakeLocalFiles(SystemCalls& calls) {
    return std::make_unique<LocalFileSystem>(calls);
}

FileSystem& LocalFiles() {
    // Created on the first call and shared by all callers until the program exits, so the returned
    // reference can be kept.
    static LocalFileSystem files(HostSystemCalls());
    return files;
}

// Entries do not match line numbers in the file: "1+2", a blank line and "3*4" give two entries,
// with "3*4" at index 1.
QStringList ReadExpressionLines(const QByteArray& bytes) {
    QStringList lines;
    for (const std::u16string& line : fileio::DecodeExpressionFile(
             std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        if (!line.empty())
            lines.append(toUi(line));
    }
    return lines;
}

// Results are written as GBK with CRLF line ends; "1+2=3" becomes 5 bytes plus 2, so 7.
std::string EncodeResultsLine(QStringView line) {
    std::string encoded = fileio::Encode(toCoreView(line), fileio::Encoding::Gbk);
    encoded += "\r\n";
    return encoded;
}

// The last line gets its CRLF too, and an empty list gives an empty file.
QByteArray EncodeResultsFile(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        const std::string encoded = EncodeResultsLine(line);
        bytes.append(encoded.data(), static_cast<qsizetype>(encoded.size()));
    }
    return bytes;
}

} // namespace app
