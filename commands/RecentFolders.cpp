/*
 * Keeps a most-recent-first list of folder names in a settings file and picks a starting folder
 * from it. The object caches no list: use() and folders() each open the settings anew, and last()
 * builds on folders(), so a folder that vanishes or returns shows up at the next call. Names are
 * held as bytes while stored, compared and tested, and become QString on the way out.
 */
#include "RecentFolders.h"

#include "FileNames.h"

#include <QDir>
#include <QSettings>
#include <QVariant>

#include <cstdlib>
#include <sys/stat.h>

namespace vantrel {

namespace {

const QString kKey = QStringLiteral("dialogs/recentFolders");

// Stored as bytes, so that a name that is not UTF-8 comes back whole.
QList<QByteArray> stored(const QSettings& settings)
{
    QList<QByteArray> names;
    for (const QVariant& value : settings.value(kKey).toList())
        names << value.toByteArray();
    return names;
}

// stat follows links, so a link to a folder counts as one.
bool isFolder(const QByteArray& name)
{
    struct stat info {};
    return !name.isEmpty() && ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

RecentFolders::RecentFolders(QString settingsFile, QString fallback)
    : file_(std::move(settingsFile)), fallback_(std::move(fallback))
{
}

QString RecentFolders::settingsFileFromEnvironment()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const QString base = config && config[0] == '/' ? nameFromBytes(QByteArray(config)) : QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vantrel/vantrel.conf");
}

QStringList RecentFolders::folders() const
{
    const QSettings settings(file_, QSettings::IniFormat);
    QStringList existing;
    for (const QByteArray& name : stored(settings))
        if (isFolder(name))
            existing << nameFromBytes(name);
    return existing;
}

QString RecentFolders::last() const
{
    const QStringList existing = folders();
    return existing.isEmpty() ? fallback_ : existing.first();
}

// With ten names stored, a new folder goes first, the nine most recent follow and the oldest drops
// out; using the third again only moves it to the front.
void RecentFolders::use(const QString& folder)
{
    QSettings settings(file_, QSettings::IniFormat);
    const QByteArray name = bytesOfName(folder);
    QVariantList names{name};
    // Those gone are kept: a folder on a disk not mounted now comes back.
    for (const QByteArray& earlier : stored(settings))
        if (earlier != name && names.size() < kKept)
            names << earlier;
    settings.setValue(kKey, names);
}

} // namespace vantrel
