#include "preview/MailFormat.h"

#include <QTest>

class TestMailFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Shown dates are local time: pin the zone to Taipei (UTC+8, no DST).
        qputenv("TZ", "Asia/Taipei");
        tzset();
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "1 KB";
        QTest::newRow("1") << qint64(1) << "1 KB";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        QTest::newRow("1025") << qint64(1025) << "2 KB";
        QTest::newRow("1,500,000") << qint64(1500000) << "1,465 KB";
        QTest::newRow("1,024,000") << qint64(1024000) << "1,000 KB";
        QTest::newRow("4 GiB") << qint64(4294967295) << "4,194,304 KB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FormatSizeKB(bytes), text);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("shown"); // in Taipei time
        QTest::newRow("standard") << "tue, 06 nov 2007 10:00:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("other zone") << "tue, 06 nov 2007 10:00:00 +0000" << "11/06/07 18:00:00";
        QTest::newRow("negative zone") << "mon, 05 nov 2007 21:30:00 -0430" << "11/06/07 10:00:00";
        QTest::newRow("no weekday") << "6 nov 2007 10:00:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("no seconds") << "tue, 6 nov 2007 10:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("two-digit year") << "tue, 06 nov 07 10:00:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("two-digit year, last century") << "fri, 31 dec 99 16:00:00 +0000" << "01/01/00 00:00:00";
        QTest::newRow("named zone gmt") << "tue, 06 nov 2007 02:00:00 gmt" << "11/06/07 10:00:00";
        QTest::newRow("named zone est") << "mon, 05 nov 2007 21:00:00 est" << "11/06/07 10:00:00";
        QTest::newRow("comment after") << "tue, 06 nov 2007 10:00:00 +0800 (CST)" << "11/06/07 10:00:00";
        QTest::newRow("upper case") << "Tue, 06 Nov 2007 10:00:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("wrong weekday") << "fri, 06 nov 2007 10:00:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("extra blanks") << "  tue,  06   nov 2007  10:00:00  +0800  " << "11/06/07 10:00:00";
        QTest::newRow("no zone") << "tue, 06 nov 2007 02:00:00" << "11/06/07 10:00:00";
        QTest::newRow("after 2038") << "sat, 01 jan 2050 00:00:00 +0800" << "01/01/50 00:00:00";
    }
    void dates()
    {
        QFETCH(QString, header);
        QFETCH(QString, shown);
        const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
        QCOMPARE(FormatMailDate(ParseMailDate(header, now)), shown);
    }

    void unreadableDatesShowThePreviewTime_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("missing") << QString();
        QTest::newRow("garbage") << "not a date";
        QTest::newRow("bad month") << "06 foo 2007 10:00:00 +0800";
        QTest::newRow("bad day") << "31 feb 2007 10:00:00 +0800";
        QTest::newRow("bad time") << "06 nov 2007 25:00:00 +0800";
    }
    void unreadableDatesShowThePreviewTime()
    {
        QFETCH(QString, header);
        const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
        QCOMPARE(ParseMailDate(header, now), now);
        QCOMPARE(FormatMailDate(now), QStringLiteral("01/02/26 03:04:05"));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("address");
        QTest::newRow("name and address") << "Ann Lee <ann@example.org>" << "ann@example.org";
        QTest::newRow("quoted name with brackets") << "\"Ann <boss>\" <ann@example.org>" << "ann@example.org";
        QTest::newRow("two addresses") << "a <a@x.org>, b <b@y.org>" << "a@x.org,b@y.org";
        QTest::newRow("no brackets") << "ann@example.org" << "";
        QTest::newRow("encoded word skipped") << "=?big5?B?<x>?= <ann@example.org>" << "ann@example.org";
        QTest::newRow("unclosed bracket") << "Ann <ann@example.org" << "ann@example.org";
        QTest::newRow("unclosed quote") << "\"Ann <ann@example.org>" << "";
        QTest::newRow("long address, no limit") << QString("<" + QString(300, u'a') + "@x.org>") << QString(QString(300, u'a') + "@x.org");
        QTest::newRow("Chinese name") << QStringLiteral("王小明 <wang@example.tw>") << "wang@example.tw";
    }
    void addresses()
    {
        QFETCH(QString, sender);
        QFETCH(QString, address);
        QCOMPARE(ExtractAddress(sender), address);
    }
};

QTEST_APPLESS_MAIN(TestMailFormat)
#include "tst_mailformat.moc"
