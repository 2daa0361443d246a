/*
 * Table-driven checks of the preview's text formatting: sizes shown in whole kilobytes, mail Date
 * headers read and shown in local time, and addresses pulled out of sender headers. Reading and
 * showing are checked together, since ParseMailDate or ParseRfc5322Date turns a header into a
 * moment and FormatMailDate or a CMailDateFormatter shows it, so each row pins both. The time zone
 * is process-wide state: initTestCase sets Taipei once, and the daylight-saving test switches to
 * Berlin and a scope guard puts Taipei back so the test functions after it still see Taipei.
 */
#include "preview/MailDateFormatter.h"
#include "preview/MailFormat.h"

#include <QScopeGuard>

#include <QTest>

class TestMailFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Shown dates are local time: pin the zone to Taipei (UTC+8, no DST).
        qputenv("TZ", "Asia/Taipei");
        // tzset makes the C library reread TZ; changing the environment alone need not reach the
        // local-time conversions.
        tzset();
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Sizes round up to whole kilobytes with a floor of one, so even an empty message shows 1
        // KB.
        QTest::newRow("0") << qint64(0) << "1 KB";
        QTest::newRow("1") << qint64(1) << "1 KB";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        // 1025 bytes is just over 1 KB, and rounding up makes it 2 KB.
        QTest::newRow("1025") << qint64(1025) << "2 KB";
        // 1,500,000 / 1024 = 1464.84, which rounds up to 1,465 and is grouped with commas.
        QTest::newRow("1,500,000") << qint64(1500000) << "1,465 KB";
        QTest::newRow("1,024,000") << qint64(1024000) << "1,000 KB";
        // 4294967295 is one byte short of 4 GiB, so rounding up gives exactly 4,194,304 KB; the
        // value does not fit a 32-bit int, hence qint64.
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
        // 10:00 at +0000 is 18:00 at Taipei's +0800.
        QTest::newRow("other zone") << "tue, 06 nov 2007 10:00:00 +0000" << "11/06/07 18:00:00";
        // 21:30 at -0430 is 02:00 UTC the next day, which is 10:00 in Taipei.
        QTest::newRow("negative zone") << "mon, 05 nov 2007 21:30:00 -0430" << "11/06/07 10:00:00";
        QTest::newRow("no weekday") << "6 nov 2007 10:00:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("no seconds") << "tue, 6 nov 2007 10:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("two-digit year") << "tue, 06 nov 07 10:00:00 +0800" << "11/06/07 10:00:00";
        // 16:00 UTC on 31 Dec is midnight of the next year in Taipei, so the shown date crosses
        // the year and century.
        QTest::newRow("two-digit year, last century") << "fri, 31 dec 99 16:00:00 +0000" << "01/01/00 00:00:00";
        QTest::newRow("named zone gmt") << "tue, 06 nov 2007 02:00:00 gmt" << "11/06/07 10:00:00";
        // 21:00 EST (-0500) is 02:00 UTC the next day, 10:00 in Taipei.
        QTest::newRow("named zone est") << "mon, 05 nov 2007 21:00:00 est" << "11/06/07 10:00:00";
        QTest::newRow("comment after") << "tue, 06 nov 2007 10:00:00 +0800 (CST)" << "11/06/07 10:00:00";
        QTest::newRow("upper case") << "Tue, 06 Nov 2007 10:00:00 +0800" << "11/06/07 10:00:00";
        // A weekday that disagrees with the date does not stop the date from being read.
        QTest::newRow("wrong weekday") << "fri, 06 nov 2007 10:00:00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("extra blanks") << "  tue,  06   nov 2007  10:00:00  +0800  " << "11/06/07 10:00:00";
        // With no zone the time is taken as UTC: 02:00 shows as 10:00 in Taipei.
        QTest::newRow("no zone") << "tue, 06 nov 2007 02:00:00" << "11/06/07 10:00:00";
        QTest::newRow("after 2038") << "sat, 01 jan 2050 00:00:00 +0800" << "01/01/50 00:00:00";
        QTest::newRow("tabs and commas") << "tue,06\tnov,2007 10:00:00\t+0800" << "11/06/07 10:00:00";
        // The parenthesised comment is skipped even inside the clock.
        QTest::newRow("comment inside the clock") << "tue, 06 nov 2007 10:00(noon?):00 +0800" << "11/06/07 10:00:00";
        QTest::newRow("zone with a colon") << "tue, 06 nov 2007 10:00:00 +08:00" << "11/06/07 10:00:00";
        // A five-digit offset is not read as a zone, so the time falls back to UTC as in the
        // no-zone row.
        QTest::newRow("zone too long, taken as UTC") << "tue, 06 nov 2007 02:00:00 +08000" << "11/06/07 10:00:00";
        // The single letter Z is read as UTC here: 02:00 shows as 10:00.
        QTest::newRow("military letter") << "tue, 06 nov 2007 02:00:00 Z" << "11/06/07 10:00:00";
        QTest::newRow("month before day") << "tue, nov 6 2007 10:00:00 +0800" << "11/06/07 10:00:00";
    }
    void dates()
    {
        QFETCH(QString, header);
        QFETCH(QString, shown);
        // now is what a failed read returns; every row here reads, so it must never reach the
        // result.
        const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
        QCOMPARE(FormatMailDate(ParseMailDate(header, now)), shown);
    }

    // Around the changes of daylight saving time, one formatter reused for
    // moments in any order shows each in the offset of its own moment.
    void datesAcrossDaylightSaving_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("shown"); // in Berlin time
        QTest::newRow("last second of winter") << "sun, 29 mar 2026 00:59:59 +0000" << "03/29/26 01:59:59";
        QTest::newRow("first second of summer") << "sun, 29 mar 2026 01:00:00 +0000" << "03/29/26 03:00:00";
        QTest::newRow("midsummer") << "wed, 01 jul 2026 12:00:00 +0000" << "07/01/26 14:00:00";
        QTest::newRow("last second of summer") << "sun, 25 oct 2026 00:59:59 +0000" << "10/25/26 02:59:59";
        QTest::newRow("first second of winter") << "sun, 25 oct 2026 01:00:00 +0000" << "10/25/26 02:00:00";
        QTest::newRow("winter, written in Taipei") << "tue, 06 jan 2026 10:00:00 +0800" << "01/06/26 03:00:00";
        QTest::newRow("summer a year before") << "tue, 01 jul 2025 12:00:00 +0000" << "07/01/25 14:00:00";
        QTest::newRow("summer after 2038") << "fri, 01 jul 2050 12:00:00 +0000" << "07/01/50 14:00:00";
        QTest::newRow("before the zone kept summer time") << "fri, 01 jul 1960 12:00:00 +0000" << "07/01/60 13:00:00";
    }
    void datesAcrossDaylightSaving()
    {
        QFETCH(QString, header);
        QFETCH(QString, shown);
        // Berlin is UTC+1 in winter and UTC+2 in summer, switching at 01:00 UTC on the last Sunday
        // of March and of October.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // The guard restores Taipei even when a QCOMPARE fails and returns early, so later test
        // functions keep their zone.
        const auto restore = qScopeGuard([] {
            qputenv("TZ", "Asia/Taipei");
            tzset();
        });
        QCOMPARE(FormatMailDate(ParseRfc5322Date(header)), shown);

        // The same moment after every other row of the table, through one
        // formatter that has met them all.
        CMailDateFormatter dates;
        // Moments out of order, across both changes and across decades, go through the same
        // formatter before the checked one, which must still show what the plain FormatMailDate
        // showed.
        const QStringList others{"sun, 29 mar 2026 00:59:59 +0000", "wed, 01 jul 2026 12:00:00 +0000",
                                 "sun, 25 oct 2026 01:00:00 +0000", "fri, 01 jul 1960 12:00:00 +0000",
                                 "fri, 01 jul 2050 12:00:00 +0000", "sun, 25 oct 2026 00:59:59 +0000",
                                 "sun, 29 mar 2026 01:00:00 +0000"};
        for (const QString& other : others)
            dates.Format(ParseRfc5322Date(other));
        QCOMPARE(dates.Format(ParseRfc5322Date(header)), shown);
        // The same moment given already in local time must show the same text.
        QCOMPARE(dates.Format(ParseRfc5322Date(header).toLocalTime()), shown);
    }

    void unreadableDatesShowThePreviewTime_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("missing") << QString();
        QTest::newRow("garbage") << "not a date";
        QTest::newRow("bad month") << "06 foo 2007 10:00:00 +0800";
        QTest::newRow("bad day") << "31 feb 2007 10:00:00 +0800";
        QTest::newRow("bad time") << "06 nov 2007 25:00:00 +0800";
        QTest::newRow("four clock parts") << "06 nov 2007 10:00:00:00 +0800";
        QTest::newRow("empty clock part") << "06 nov 2007 10::00 +0800";
        QTest::newRow("clock without minutes") << "06 nov 2007 10 +0800";
        QTest::newRow("no clock") << "tue, 06 nov 2007";
        // 2147483647 is the largest 32-bit int; such a year must be rejected rather than shown.
        QTest::newRow("year beyond reckoning") << "06 nov 2147483647 10:00:00 +0800";
    }
    void unreadableDatesShowThePreviewTime()
    {
        QFETCH(QString, header);
        const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
        // Every unreadable header gives back the preview time unchanged.
        QCOMPARE(ParseMailDate(header, now), now);
        QCOMPARE(FormatMailDate(now), QStringLiteral("01/02/26 03:04:05"));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("address");
        QTest::newRow("name and address") << "Ann Lee <ann@example.org>" << "ann@example.org";
        QTest::newRow("quoted name with brackets") << "\"Ann <boss>\" <ann@example.org>" << "ann@example.org";
        // Several addresses come back joined by a comma with no space.
        QTest::newRow("two addresses") << "a <a@x.org>, b <b@y.org>" << "a@x.org,b@y.org";
        // A bare address without angle brackets gives an empty result.
        QTest::newRow("no brackets") << "ann@example.org" << "";
        // A bracket inside an encoded word is not taken for an address.
        QTest::newRow("encoded word skipped") << "=?big5?B?<x>?= <ann@example.org>" << "ann@example.org";
        // A missing closing bracket still yields the text after the opening one.
        QTest::newRow("unclosed bracket") << "Ann <ann@example.org" << "ann@example.org";
        // An unclosed quote runs to the end, so the brackets inside it are never read.
        QTest::newRow("unclosed quote") << "\"Ann <ann@example.org>" << "";
        // An address of 300 letters comes back whole.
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
