/*
 * Checks that SafeFileName::fromUrl gives the decoded last path segment when that is a plain name,
 * and an empty string otherwise.
 */
#include "SuiteMain.h"
#include "utils/SafeFileName.h"

#include <QTest>

class TestSafeFileName : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takesOnlyAPlainBaseName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://dl.example/pkg/kolvanedisk-1.2.0.deb" << "kolvanedisk-1.2.0.deb";
        // The slash in the query must not count as the path's last one, which would give "2".
        QTest::newRow("query ignored") << "https://dl.example/a/b.deb?sig=1/2" << "b.deb";
        QTest::newRow("encoded chinese") << "https://dl.example/%E5%AE%89%E8%A3%85.deb" << "安装.deb";
        QTest::newRow("trailing slash") << "https://dl.example/pkg/" << "";
        QTest::newRow("no path") << "https://dl.example" << "";
        QTest::newRow("dot dot") << "https://dl.example/a/.." << "";
        // Decoded, the last segment is "../../evil"; the whole name is refused, not cut down to
        // "evil".
        QTest::newRow("encoded slash") << "https://dl.example/a/..%2F..%2Fevil" << "";
        QTest::newRow("encoded backslash") << "https://dl.example/a%5Cb" << "";
        QTest::newRow("encoded newline") << "https://dl.example/a%0Ab" << "";
    }
    void takesOnlyAPlainBaseName()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(SafeFileName::fromUrl(QUrl(url)), name);
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestSafeFileName)
#include "tst_safe_file_name.moc"
