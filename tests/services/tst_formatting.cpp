/*
 * Pins the exact text and numbers that the formatting helpers give for counts, file sizes, search
 * keywords and dates. Most cases are tables of input and expected output, chosen around unit
 * limits, rounding ties and length cuts. The date cases depend on the process time zone, which is
 * set once before the first case runs.
 */
#include "SuiteMain.h"
#include "services/core/FormatCount.h"
#include "services/core/FormatDate.h"
#include "services/core/FormatNum.h"
#include "services/core/SqlSecureServe.h"

#include <QTest>

#include <ctime>

class TestFormatting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // China Standard Time, no daylight saving.
        qputenv("TZ", "CST-8");
        // POSIX counts the offset westwards, so CST-8 is eight hours ahead of UTC. tzset makes the
        // C library take up the new value before a date case needs it.
        tzset();
    }

    void simpleCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        // The limit itself keeps its digits; 10001 is the first count to be divided by 10000, and
        // 1.0001 shows as 1.0w.
        QTest::newRow("limit stays digits") << qint64(10000) << "10000";
        QTest::newRow("just above") << qint64(10001) << "1.0w";
        QTest::newRow("rounds up") << qint64(15550) << "1.6w";
        // 10500 / 10000 is 1.05: rounding half to even would give 1.0w.
        QTest::newRow("tie away from zero") << qint64(10500) << "1.1w";
        QTest::newRow("below tie") << qint64(10499) << "1.0w";
        QTest::newRow("hundred thousands") << qint64(123456) << "12.3w";
        QTest::newRow("12345") << qint64(12345) << "1.2w";
    }
    void simpleCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(FormatCount::simpleCount(count), text);
    }

    void fileSize_data()
    {
        QTest::addColumn<qint64>("kilobytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 KB";
        QTest::newRow("512") << qint64(512) << "512 KB";
        QTest::newRow("1023") << qint64(1023) << "1023 KB";
        QTest::newRow("1024") << qint64(1024) << "1.00 MB";
        QTest::newRow("1.5 MB") << qint64(1536) << "1.50 MB";
        QTest::newRow("tie rounds away") << qint64(1152) << "1.13 MB"; // exactly 1.125
        // The unit is chosen before rounding: 1048575 is below 1024 * 1024, so it stays in MB,
        // although 1023.999 then rounds up to 1024.00.
        QTest::newRow("last MB") << qint64(1048575) << "1024.00 MB";
        QTest::newRow("first GB") << qint64(1048576) << "1.00 GB";
        QTest::newRow("2.25 GB") << qint64(2359296) << "2.25 GB";
    }
    void fileSize()
    {
        QFETCH(qint64, kilobytes);
        QFETCH(QString, text);
        QCOMPARE(FormatNum::formatFileSize(kilobytes), text);
    }

    void keywords_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("quotes and equals") << "a'b=c\"d"
                                           << "abcd";
        QTest::newRow("blanks and tab fold") << "婚纱  \t写真"
                                             << "婚纱 写真";
        QTest::newRow("trimmed") << "  订单 \n"
                                 << "订单";
        // Trimming has to come after the quotes and equals signs are removed, or the blanks
        // between them would be left over.
        QTest::newRow("only quotes and blanks") << "' \" = '  "
                                                << "";
        QTest::newRow("ideographic space") << QStringLiteral("a\u3000\u3000b") << "a b";
        QTest::newRow("injection attempt") << "x' OR '1'='1"
                                           << "x OR 11";
        QTest::newRow("150 Chinese characters") << QString(150, QChar(0x5199)) << QString(100, QChar(0x5199));
    }
    void keywords()
    {
        QFETCH(QString, input);
        QFETCH(QString, cleaned);
        QCOMPARE(SqlSecureServe::preprocessKeywords(input), cleaned);
    }

    void keywordsNeverSplitACharacter()
    {
        // 99 letters and an emoji (two UTF-16 units) straddling the cut.
        const QString text = QString(99, QLatin1Char('a')) + QStringLiteral("😀") + QStringLiteral("b");
        const QString cleaned = SqlSecureServe::preprocessKeywords(text);
        // The pair sits at indexes 99 and 100. A plain cut at 100 would keep its first half, so
        // the whole emoji goes and 99 units stay.
        QCOMPARE(cleaned, QString(99, QLatin1Char('a')));
    }

    void dates()
    {
        QCOMPARE(FormatDate::int2DateTime(0), QStringLiteral("1970-01-01 08:00"));
        QCOMPARE(FormatDate::int2DateTime(1714527000), QStringLiteral("2024-05-01 09:30"));
        // The argument counts seconds; one this large is out of range and gives no text.
        QCOMPARE(FormatDate::int2DateTime(FormatDate::MaxMilliseconds), std::nullopt);

        const QDateTime morning(QDate(2024, 5, 1), QTime(9, 30), Qt::LocalTime);
        QCOMPARE(FormatDate::dateTime2Str(morning), QStringLiteral("2024年05月01日 09:30"));
        // The same instant held in UTC has to print as local time, not as 01:30.
        QCOMPARE(FormatDate::dateTime2Str(morning.toUTC()), QStringLiteral("2024年05月01日 09:30"));

        QCOMPARE(FormatDate::dateTime2Int(QDateTime::fromMSecsSinceEpoch(1714527000999)), qint64(1714527000));
        // Fractions are cut towards zero: -1.5 s becomes -1, where rounding down would give -2.
        QCOMPARE(FormatDate::dateTime2Int(QDateTime::fromMSecsSinceEpoch(-1500)), qint64(-1));
    }

    void businessHours()
    {
        // 2024-01-01 00:00 in UTC+8.
        const qint64 midnight = 1704038400;
        QCOMPARE(FormatDate::detailTime2Int(0, 0), midnight);
        QCOMPARE(FormatDate::detailTime2Int(9, 30), midnight + 9 * 3600 + 30 * 60);
        QCOMPARE(FormatDate::detailTime2Int(std::nullopt, 30), qint64(0));
        QCOMPARE(FormatDate::detailTime2Int(9, std::nullopt), qint64(0));
        // Hour 24 is accepted and means the end of the day, 86400 seconds after midnight, while a
        // missing hour or minute gives 0.
        QCOMPARE(FormatDate::detailTime2Int(24, 0), midnight + 24 * 3600);
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestFormatting)
#include "tst_formatting.moc"
