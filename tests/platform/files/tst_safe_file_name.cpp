/*
 * Feeds URLs and plain names through SafeFileName and compares the file name that comes back,
 * where an empty result means the input was refused. One table covers cutting a base name out of a
 * URL, the other covers removing invisible characters. The second table runs through both check
 * and fromUrl, so the two entry points have to agree on its rows.
 */
#include "SuiteMain.h"
#include "platform/files/SafeFileName.h"

#include <QTest>

class TestSafeFileName : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takesOnlyAPlainBaseName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://dl.example/pkg/kolvanedisk-1.2.0.deb"
                               << "kolvanedisk-1.2.0.deb";
        // The slash inside the query is the trap: cutting at the last slash of the whole address
        // would give "2" instead of "b.deb".
        QTest::newRow("query ignored") << "https://dl.example/a/b.deb?sig=1/2"
                                       << "b.deb";
        QTest::newRow("encoded chinese") << "https://dl.example/%E5%AE%89%E8%A3%85.deb"
                                         << "安装.deb";
        QTest::newRow("trailing slash") << "https://dl.example/pkg/"
                                        << "";
        QTest::newRow("no path") << "https://dl.example"
                                 << "";
        QTest::newRow("dot dot") << "https://dl.example/a/.."
                                 << "";
        // Decoded, the last segment reads "../../evil". The expected result is empty, not "evil":
        // a name that hides a separator is refused outright, not shortened to its last part.
        QTest::newRow("encoded slash") << "https://dl.example/a/..%2F..%2Fevil"
                                       << "";
        QTest::newRow("encoded backslash") << "https://dl.example/a%5Cb"
                                           << "";
        QTest::newRow("encoded newline") << "https://dl.example/a%0Ab"
                                         << "";
    }
    void takesOnlyAPlainBaseName()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(SafeFileName::fromUrl(QUrl(url)), name);
    }

    // Names from drives and peers lose the invisible characters that would
    // make them read as another name; what is left must still be a name.
    void takesOutInvisibleFormatCharacters_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain chinese") << QStringLiteral("婚纱照 01.jpg") << QStringLiteral("婚纱照 01.jpg");
        // Shown on screen, the override reverses what follows it, so this .exe would read as
        // "liveexe.jpg6".
        QTest::newRow("right-to-left override")
            << QStringLiteral("live\u202E6gpj.exe") << QStringLiteral("live6gpj.exe");
        QTest::newRow("left-to-right override and pop")
            << QStringLiteral("a\u202Dgpj.exe\u202C") << QStringLiteral("agpj.exe");
        QTest::newRow("isolates") << QStringLiteral("\u2067exe.jpg\u2069.txt") << QStringLiteral("exe.jpg.txt");
        QTest::newRow("direction marks") << QStringLiteral("a\u200E\u200F\u061Cb.png") << QStringLiteral("ab.png");
        QTest::newRow("zero-width characters")
            << QStringLiteral("in\u200Bvoice\u200C\u200D\u2060\uFEFF.pdf") << QStringLiteral("invoice.pdf");
        // These code points take two UTF-16 units each, so looking at single QChars would miss
        // them. The emoji row below is also a pair and must survive, so dropping surrogates
        // wholesale is no answer either.
        QTest::newRow("tag characters beyond the first plane")
            << QStringLiteral("a") + QString::fromUcs4(U"\U000E0041\U000E0042") + QStringLiteral(".jpg")
            << QStringLiteral("a.jpg");
        QTest::newRow("emoji kept") << QString::fromUcs4(U"\U0001F4F7.jpg") << QString::fromUcs4(U"\U0001F4F7.jpg");
        QTest::newRow("nothing but marks") << QStringLiteral("\u202E\u200B") << QString();
        // The dot-dot test has to come after the marks are taken out: before that, the string is
        // not yet "..".
        QTest::newRow("marks around dot dot") << QStringLiteral("\u200B..\u200B") << QString();
    }
    void takesOutInvisibleFormatCharacters()
    {
        QFETCH(QString, given);
        QFETCH(QString, name);
        QCOMPARE(SafeFileName::check(given), name);
        // Percent-encoding the whole name keeps it one path segment, and fromUrl must decode it
        // before it filters.
        QCOMPARE(SafeFileName::fromUrl(
                     QUrl(QStringLiteral("https://dl.example/") + QString::fromLatin1(QUrl::toPercentEncoding(given)))),
            name);
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestSafeFileName)
#include "tst_safe_file_name.moc"
