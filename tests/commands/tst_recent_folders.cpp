// The folders the file dialogs remember: kept in the settings file across
// runs, most recent first, ten at most, each once; a folder that is gone
// is passed over, and a name that is not UTF-8 comes back whole.

#include "../support/BitmapFixture.h"

#include "FileNames.h"
#include "RecentFolders.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

using namespace vantrel;

class RecentFoldersTest : public QObject {
    Q_OBJECT

    fixture::Folder root_;
    int made_ = 0;

    // A fresh folder, as bytes turned into a name, `suffix` at its end.
    QString folder(const QByteArray& suffix = {})
    {
        const QByteArray path = QFile::encodeName(root_.path(QString("f%1").arg(made_++))) + suffix;
        return ::mkdir(path.constData(), 0700) == 0 ? nameFromBytes(path) : QString();
    }
    QString settings() const { return root_.path("config/vantrel/vantrel.conf"); }

private slots:
    void aStartWithNothingRememberedUsesTheFallback()
    {
        const RecentFolders places(root_.path("none/vantrel.conf"), QStringLiteral("/fallback"));
        QVERIFY(places.folders().isEmpty());
        QCOMPARE(places.last(), QStringLiteral("/fallback"));
    }

    void theLastTenAreKeptMostRecentFirstEachOnce()
    {
        QStringList used;
        {
            RecentFolders places(settings());
            for (int i = 0; i < 12; ++i) {
                used.prepend(folder());
                places.use(used.first());
            }
            places.use(used[3]); // used again: first, not twice
            used.move(3, 0);
        }
        // The next run reads what this one wrote.
        const RecentFolders next(settings(), QStringLiteral("/fallback"));
        QCOMPARE(next.folders(), used.mid(0, RecentFolders::kKept));
        QCOMPARE(next.last(), used.first());
    }

    void aFolderThatIsGoneIsPassedOver()
    {
        RecentFolders places(root_.path("gone/vantrel.conf"), QStringLiteral("/fallback"));
        const QString older = folder(), newer = folder();
        places.use(older);
        places.use(newer);
        QVERIFY(QDir(newer).removeRecursively());
        QCOMPARE(places.folders(), QStringList{older});
        QCOMPARE(places.last(), older);
        QVERIFY(QDir(older).removeRecursively());
        QCOMPARE(places.last(), QStringLiteral("/fallback"));
        // Back again, it is listed again.
        QVERIFY(QDir().mkpath(newer));
        QCOMPARE(places.folders(), QStringList{newer});
    }

    void aNameThatIsNotUtf8ComesBackWhole()
    {
        RecentFolders places(root_.path("bytes/vantrel.conf"));
        const QString bad = folder("-bad\xff");
        QVERIFY(!bad.isEmpty());
        places.use(bad);
        QCOMPARE(bytesOfName(places.last()), bytesOfName(bad));
    }

    void theSettingsLieUnderTheDesktopsConfigFolder()
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/somewhere/config");
        QCOMPARE(RecentFolders::settingsFileFromEnvironment(), QStringLiteral("/somewhere/config/vantrel/vantrel.conf"));
        // Unset or relative: the default under the home folder.
        qputenv("XDG_CONFIG_HOME", "relative");
        QCOMPARE(RecentFolders::settingsFileFromEnvironment(), QDir::homePath() + "/.config/vantrel/vantrel.conf");
        qputenv("XDG_CONFIG_HOME", saved);
    }
};

QTEST_GUILESS_MAIN(RecentFoldersTest)
#include "tst_recent_folders.moc"
