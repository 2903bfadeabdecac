// The window's expression file import and results file export: lines split on the raw bytes
// (LF, CR dropped, Ctrl+Z ends the file), decoded from GBK one by one; results written as GBK
// lines ending in CR LF. No line is empty or holds a line end; lines that decode cleanly
// survive a results file written from them and read again.
#include "fuzzcheck.h"

#include "app/files.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

namespace {

std::string Hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = app::ReadExpressionLines(bytes);

    qsizetype end = bytes.indexOf('\x1A');
    if (end < 0)
        end = bytes.size();
    const QByteArray content = bytes.first(end);
    FUZZ_CHECK(lines.size() <= content.count('\n') + 1, Hex(bytes));
    QStringList clean;
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.isEmpty(), Hex(bytes));
        FUZZ_CHECK(!line.contains(u'\n') && !line.contains(u'\r'), Hex(bytes));
        if (!line.contains(QChar(0xFFFD)))
            clean.append(line);
    }
    // Raw lines without CR, in order, with their bytes: each clean line must be one of them.
    QList<QByteArray> raw;
    for (QByteArray line : content.split('\n')) {
        line.replace("\r", "");
        if (!line.isEmpty())
            raw.append(line);
    }
    FUZZ_CHECK(raw.size() == lines.size(), Hex(bytes));
    // Each encoding opens a converter: the first lines are enough to keep the rate up.
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 4); ++i) {
        // A line that decoded without a replacement was valid GBK: it is written back as it was.
        if (!lines[i].contains(QChar(0xFFFD)))
            FUZZ_CHECK(app::EncodeResultsFile({lines[i]}) == raw[i] + "\r\n", Hex(raw[i]));
    }

    const QByteArray exported = app::EncodeResultsFile(lines);
    FUZZ_CHECK(exported.count("\r\n") >= lines.size(), Hex(bytes));
    const QStringList reread = app::ReadExpressionLines(app::EncodeResultsFile(clean));
    FUZZ_CHECK(reread == clean, Hex(bytes));
    return 0;
}
