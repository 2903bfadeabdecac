/*
 * Finds and edits single settings in ini text held as raw bytes, and works out where the file
 * lives. FindKey walks the text line by line and reports where a key stands or where it could go;
 * the readers take their value from it, and WriteSetting splices the new line in at that place.
 * SettingsFile adds the disk access around these text functions: I/O errors become defaults when
 * reading and a Failure when writing. It caches no text, so a write starts from what the file
 * holds at that moment.
 */
#include "app/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/textconv.h"
#include "eval/numbertext.h"

namespace app {

namespace {

const QByteArray kSection = "Settings";
const QByteArray kPrecisionKey = "fs";
const QByteArray kKeepHistoryKey = "keephistory";

// Byte offsets into the text the line was found in, useless once that text changes. For "fs=3\r\n"
// at 0, contentEnd is 4 and end is 6.
struct Line {
    qsizetype start = 0;
    qsizetype contentEnd = 0; // before the line end ("\n" or "\r\n")
    qsizetype end = 0;        // after the line end
};

// The line that starts at `start` (< text.size()). Lines are found one at a time: a file of
// millions of short lines must not cost a table of them.
Line LineAt(const QByteArray& text, qsizetype start) {
    Line line;
    line.start = start;
    const qsizetype newline = text.indexOf('\n', start);
    if (newline < 0) {
        // With no line end left the two ends are equal, which is how WriteSetting notices an
        // unfinished last line.
        line.contentEnd = line.end = text.size();
    } else {
        line.end = newline + 1;
        // In an empty line the byte before the newline belongs to the previous line, or lies
        // before the text, hence the `newline > start` test.
        line.contentEnd = (newline > start && text[newline - 1] == '\r') ? newline - 1 : newline;
    }
    return line;
}

QByteArray Content(const QByteArray& text, const Line& line) {
    return text.sliced(line.start, line.contentEnd - line.start);
}

// The section name of a "[name]" line.
std::optional<QByteArray> SectionName(const QByteArray& content) {
    const QByteArray trimmed = content.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    qsizetype close = trimmed.indexOf(']');
    // An unclosed header runs to the end of its line: "[Settings" still names Settings.
    if (close < 0)
        close = trimmed.size();
    return trimmed.sliced(1, close - 1).trimmed();
}

bool SameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Splits at the first '=', so a value may hold more of them, and spaces around the name and value
// are dropped. `value` is written only on a match.
bool IsKeyLine(const QByteArray& content, const QByteArray& key, QByteArray* value) {
    const qsizetype equals = content.indexOf('=');
    if (equals < 0 || !SameName(content.first(equals).trimmed(), key))
        return false;
    if (value != nullptr)
        *value = content.sliced(equals + 1).trimmed();
    return true;
}

// insertAfter means something only when sectionFound is true.
struct Place {
    bool sectionFound = false;
    std::optional<Line> keyLine;
    Line insertAfter; // last non-blank line of the section
};

// The first matching line wins, and `value` stays untouched when there is none.
Place FindKey(const QByteArray& text, const QByteArray& key, QByteArray* value) {
    Place place;
    bool inside = false;
    for (qsizetype start = 0; start < text.size();) {
        const Line line = LineAt(text, start);
        start = line.end;
        const QByteArray content = Content(text, line);
        if (const auto name = SectionName(content)) {
            if (inside)
                break; // only the first [Settings] section counts
            inside = SameName(*name, kSection);
            if (inside) {
                place.sectionFound = true;
                // The header is the first candidate, so a key added to an empty section lands
                // right below it.
                place.insertAfter = line;
            }
            continue;
        }
        if (!inside)
            continue;
        if (IsKeyLine(content, key, value)) {
            place.keyLine = line;
            break;
        }
        // Skipping blank lines puts a new key above the gap before the next section, not after it.
        if (!content.trimmed().isEmpty())
            place.insertAfter = line;
    }
    return place;
}

// The first line end decides for added lines; text without one gets "\n".
QByteArray LineEndOf(const QByteArray& text) {
    const qsizetype newline = text.indexOf('\n');
    return (newline > 0 && text[newline - 1] == '\r') ? QByteArray("\r\n") : QByteArray("\n");
}

// The file's text with `key` under [Settings] set to `value`; the section and the key are added
// when missing, and every other byte stays.
QByteArray WriteSetting(const QByteArray& ini, const QByteArray& key, const QByteArray& value) {
    const Place place = FindKey(ini, key, nullptr);
    const QByteArray eol = LineEndOf(ini);
    const QByteArray keyLine = key + '=' + value;
    QByteArray out;
    if (place.keyLine) {
        const Line& line = *place.keyLine;
        // Cutting at contentEnd keeps the line's own line end, or its lack of one.
        out = ini.first(line.start) + keyLine + ini.sliced(line.contentEnd);
    } else if (place.sectionFound) {
        const Line& line = place.insertAfter;
        out = ini.first(line.end);
        if (line.end == line.contentEnd)
            out += eol; // the section's last line had no line end
        out += keyLine + eol + ini.sliced(line.end);
    } else {
        out = ini;
        // Without this the header would be glued to the last line, and FindKey would not recognise
        // it next time.
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += eol;
        out += '[' + kSection + ']' + eol + keyLine + eol;
    }
    return out;
}

} // namespace

QString UserConfigFolder() {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return config;
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config"));
}

QString SettingsPathFor(const QString& executableDir, const QString& configFolder, FileSystem& files) {
    if (!executableDir.isEmpty()) {
        const QString portable = QDir(executableDir).filePath(QStringLiteral("settings.ini"));
        if (files.exists(portable))
            return portable;
    }
    return QDir(configFolder).filePath(QStringLiteral("velmora/settings.ini"));
}

QString DefaultSettingsPath() {
    // Needs the QCoreApplication object to exist already, since applicationDirPath() depends on
    // it.
    return SettingsPathFor(QCoreApplication::applicationDirPath(), UserConfigFolder(), LocalFiles());
}

int ReadPrecisionSetting(const QByteArray& ini) {
    QByteArray value;
    if (!FindKey(ini, kPrecisionKey, &value).keyLine)
        return kDefaultPrecision;
    std::int32_t precision = 0;
    if (!eval::TryReadInteger(toCore(QString::fromUtf8(value)), precision))
        return kDefaultPrecision;
    // A stored 25 reads as 10; the text itself is not corrected.
    return std::clamp<int>(precision, kMinimumPrecision, kMaximumPrecision);
}

QByteArray WritePrecisionSetting(const QByteArray& ini, int precision) {
    // The number is written as given; the range is applied only on reading.
    return WriteSetting(ini, kPrecisionKey, QByteArray::number(precision));
}

bool ReadKeepHistorySetting(const QByteArray& ini) {
    QByteArray value;
    // An exact match of the trimmed value: "true" or "01" means no.
    return FindKey(ini, kKeepHistoryKey, &value).keyLine && value == "1";
}

QByteArray WriteKeepHistorySetting(const QByteArray& ini, bool keep) {
    return WriteSetting(ini, kKeepHistoryKey, keep ? "1" : "0");
}

int SettingsFile::readPrecision() const {
    try {
        if (!m_files.exists(m_path))
            return kDefaultPrecision;
        return ReadPrecisionSetting(m_files.read(m_path));
    } catch (const IoError&) {
        return kDefaultPrecision;
    }
}

bool SettingsFile::readKeepHistory() const {
    try {
        return m_files.exists(m_path) && ReadKeepHistorySetting(m_files.read(m_path));
    } catch (const IoError&) {
        return false;
    }
}

void SettingsFile::writePrecision(int precision) const {
    edit([precision](const QByteArray& ini) { return WritePrecisionSetting(ini, precision); });
}

void SettingsFile::writeKeepHistory(bool keep) const {
    edit([keep](const QByteArray& ini) { return WriteKeepHistorySetting(ini, keep); });
}

void SettingsFile::edit(const std::function<QByteArray(const QByteArray&)>& change) const {
    try {
        QByteArray ini;
        // If an existing file fails to read, the exception leaves before the write, so the user's
        // other lines are not replaced by a file holding just this key.
        if (m_files.exists(m_path))
            ini = m_files.read(m_path);
        else
            m_files.makeDirectories(QFileInfo(m_path).absolutePath());
        m_files.writeAtomically(m_path, change(ini));
    } catch (const IoError&) {
        throw Failure(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(m_path)));
    }
}

} // namespace app
