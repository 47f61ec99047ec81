// File names carried as the system gives them: every byte string comes back
// whole from its QString, valid UTF-8 reads as its characters, and what is
// not UTF-8 shows as escapes.

#include "FileNames.h"

#include <QtTest>

using namespace vantrel;

class FileNamesTest : public QObject {
    Q_OBJECT

private slots:
    void everyNameComesBackWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("/tmp/a.bmp") << "/tmp/a.bmp";
        QTest::newRow("Arabic") << QString("/صور/بحر.bmp").toUtf8() << "/صور/بحر.bmp";
        QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x8e\xa8.bmp") << QString::fromUtf8("\xf0\x9f\x8e\xa8.bmp");
        QTest::newRow("Latin-1 bytes") << QByteArray("bad\xff\xfe.bmp") << "bad\\xFF\\xFE.bmp";
        QTest::newRow("a lone continuation byte") << QByteArray("a\x80z") << "a\\x80z";
        QTest::newRow("cut short at the end") << QByteArray("a\xd8") << "a\\xD8";
        QTest::newRow("cut short before a valid one") << QByteArray("\xe2\x82\xd8\xa8") << QString("\\xE2\\x82") + QChar(0x0628);
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << "a\\xC0\\xAF";
        QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb3\xbf") << "\\xED\\xB3\\xBF";
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80";
        // Control characters would break a line, shift a column or steer a
        // terminal.
        QTest::newRow("a newline and a tab") << QByteArray("a\nb\tc.bmp") << "a\\x0Ab\\x09c.bmp";
        QTest::newRow("an escape and DEL") << QByteArray("\x1b[31m\x7f") << "\\x1B[31m\\x7F";
        QTest::newRow("a C1 control") << QByteArray("a\xc2\x9bz") << "a\\x9Bz";
    }
    void everyNameComesBackWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString name = nameFromBytes(bytes);
        QCOMPARE(bytesOfName(name), bytes);
        QCOMPARE(shownName(name), shown);
        // A name that is not UTF-8 never reads as its U+FFFD twin.
        if (QString::fromUtf8(bytes).toUtf8() != bytes)
            QVERIFY(bytesOfName(QString::fromUtf8(bytes)) != bytes);
    }

    void aDroppedUrlKeepsItsBytes()
    {
        QCOMPARE(bytesOfName(localFileName(QUrl::fromEncoded("file:///tmp/bad%FF%FE.bmp"))), QByteArray("/tmp/bad\xff\xfe.bmp"));
        QCOMPARE(localFileName(QUrl::fromLocalFile(QStringLiteral("/tmp/صورة 1.bmp"))), QStringLiteral("/tmp/صورة 1.bmp"));
        QVERIFY(localFileName(QUrl(QStringLiteral("https://example.org/a.bmp"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(FileNamesTest)
#include "tst_file_names.moc"
