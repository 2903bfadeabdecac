#pragma once
// The persisted values, kept under [Settings] in settings.ini: the precision as "fs=<n>", and
// whether the history is kept across restarts as "keephistory=1" (app/journal.h). The file may
// hold anything else (other sections, comments, a user's notes): writing edits the one line
// alone and leaves every other byte as it was.

#include <QByteArray>
#include <QString>

#include <functional>

#include "app/files.h"

namespace app {

inline constexpr int kDefaultPrecision = 2;
inline constexpr int kMinimumPrecision = 0;
inline constexpr int kMaximumPrecision = 10;

// The user's configuration folder: $XDG_CONFIG_HOME when it holds an absolute path, else
// $HOME/.config (an unset, empty or relative value is ignored, as the XDG base directory rules
// ask).
QString UserConfigFolder();

// Where the settings file lives for a program in `executableDir`: a settings.ini already there
// (a portable copy that carries its settings along), else settings.ini in the velmora folder of
// `configFolder`. The program never creates a file in its own folder: installed, that is
// /usr/bin or a folder on PATH, where a stray file belongs to no package and no user.
QString SettingsPathFor(const QString& executableDir, const QString& configFolder, FileSystem& files);

// SettingsPathFor() for this program, the user's configuration folder and the local disk.
QString DefaultSettingsPath();

// The precision a settings file's text holds: kDefaultPrecision when the section, the key or
// a readable integer is missing; pulled into kMinimumPrecision..kMaximumPrecision.
int ReadPrecisionSetting(const QByteArray& ini);

// The file's text with fs under [Settings] set to `precision`; the section and the key are
// added when missing.
QByteArray WritePrecisionSetting(const QByteArray& ini, int precision);

// Whether the history is kept across restarts: only "keephistory=1" says so; a missing key or
// any other value means no, so the program starts as it always has.
bool ReadKeepHistorySetting(const QByteArray& ini);

// The file's text with keephistory under [Settings] set to 1 or 0, added when missing.
QByteArray WriteKeepHistorySetting(const QByteArray& ini, bool keep);

class SettingsFile {
public:
    SettingsFile(QString path, FileSystem& files) : m_path(std::move(path)), m_files(files) {}

    const QString& path() const { return m_path; }
    // A file that cannot be read counts as missing.
    int readPrecision() const;
    // Throws Failure("Unable to write to <path>").
    void writePrecision(int precision) const;
    // A file that cannot be read counts as missing.
    bool readKeepHistory() const;
    // Throws Failure("Unable to write to <path>").
    void writeKeepHistory(bool keep) const;

private:
    // Reads the file (empty when missing), changes its text and writes it back in one step.
    void edit(const std::function<QByteArray(const QByteArray&)>& change) const;

    QString m_path;
    FileSystem& m_files;
};

} // namespace app
