#pragma once
// The one persisted value, the precision, kept under [Settings] as "fs=<n>" in settings.ini.
// The file may hold anything else (other sections, comments, a user's notes): writing edits
// the fs line alone and leaves every other byte as it was.

#include <QByteArray>
#include <QString>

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

class SettingsFile {
public:
    SettingsFile(QString path, FileSystem& files) : m_path(std::move(path)), m_files(files) {}

    const QString& path() const { return m_path; }
    // A file that cannot be read counts as missing.
    int readPrecision() const;
    // Throws Failure("Unable to write to <path>").
    void writePrecision(int precision) const;

private:
    QString m_path;
    FileSystem& m_files;
};

} // namespace app
