#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// The folders of the pictures last opened or saved, most recent first,
// kept across runs in a settings file: the open and save dialogs start in
// the first and list them all. A folder that no longer exists is passed
// over. Names keep their bytes (FileNames.h), those that are not UTF-8
// included. A settings file that cannot be read or written costs only the
// remembering.
class RecentFolders {
public:
    static constexpr int kKept = 10;

    // The settings in `settingsFile`; the dialogs start in `fallback` until
    // a folder is remembered.
    explicit RecentFolders(QString settingsFile, QString fallback = {});

    // Vantrel's settings under the desktop's config folder:
    // $XDG_CONFIG_HOME/vantrel/vantrel.conf, or ~/.config/vantrel/vantrel.conf
    // when that is unset or not absolute.
    static QString settingsFileFromEnvironment();

    // The remembered folders that still exist, most recent first.
    QStringList folders() const;
    // The folder a dialog starts in: the most recent that exists, else the
    // fallback.
    QString last() const;
    void setFallback(const QString& folder) { fallback_ = folder; }

    // A picture in `folder` was opened or saved: it goes first.
    void use(const QString& folder);

private:
    QString file_;
    QString fallback_;
};

} // namespace vantrel
