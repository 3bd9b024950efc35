/*
 * Checks how SemanticVersion reads version text and ranks the results. Qt Test runs a slot with
 * the _data suffix first and then calls the slot of the same name once per row, so two tables
 * drive two tests. The first table pairs two versions with the sign expected from comparing them;
 * the second pairs malformed text with the exact message of the exception that parse must throw.
 */
#include "SuiteMain.h"
#include "services/core/SemanticVersion.h"

#include <QTest>

class TestSemanticVersion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ordersByPrecedence_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<int>("order"); // sign of own <=> latest
        QTest::newRow("same") << "1.2.0" << "1.2.0" << 0;
        // As text, "1.10.0" would sort before "1.2.0"; as numbers 2 is less than 10, hence -1.
        QTest::newRow("numeric not text") << "1.2.0" << "1.10.0" << -1;
        QTest::newRow("pre-release is lower") << "1.2.0" << "1.2.0-beta" << 1;
        QTest::newRow("missing parts are 0") << "1.2" << "1.2.0" << 0;
        QTest::newRow("major only") << "2" << "1.9.9" << 1;
        QTest::newRow("build ignored") << "1.2.0+5" << "1.2.0+9" << 0;
        QTest::newRow("pre-release numeric") << "1.0.0-alpha.2" << "1.0.0-alpha.10" << -1;
        QTest::newRow("numeric below alpha") << "1.0.0-1" << "1.0.0-alpha" << -1;
        QTest::newRow("longer pre-release higher") << "1.0.0-alpha" << "1.0.0-alpha.1" << -1;
        QTest::newRow("alpha below beta") << "1.0.0-alpha.beta" << "1.0.0-beta" << -1;
        QTest::newRow("rc below release") << "1.0.0-rc.1" << "1.0.0" << -1;
        QTest::newRow("patch") << "1.0.10" << "1.0.9" << 1;
    }
    void ordersByPrecedence()
    {
        QFETCH(QString, own);
        QFETCH(QString, latest);
        QFETCH(int, order);
        const auto c = SemanticVersion::parse(own) <=> SemanticVersion::parse(latest);
        // A three-way result is no int and compares only with a literal 0, so it is folded into
        // -1, 0 or 1: 1.0.10 against 1.0.9 is greater and gives 1.
        QCOMPARE(c < 0 ? -1 : (c > 0 ? 1 : 0), order);
    }

    void malformedVersionsAreErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Cannot parse empty string into version";
        QTest::newRow("letters") << "v1.2" << "Not a properly formatted version string";
        QTest::newRow("double dot") << "1..2" << "Not a properly formatted version string";
        QTest::newRow("trailing dot") << "1.2." << "Not a properly formatted version string";
        QTest::newRow("four numbers") << "1.2.3.4" << "Not a properly formatted version string";
        QTest::newRow("empty pre-release identifier") << "1.2.3-a..b" << "Not a properly formatted version string";
        QTest::newRow("blank") << " 1.2" << "Not a properly formatted version string";
    }
    void malformedVersionsAreErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            SemanticVersion::parse(text);
            // Reached when parse returned normally. An exception of another type is not caught
            // below, so the rows pin the type as well as the text.
            QFAIL("parsed");
        } catch (const VersionFormatError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestSemanticVersion)
#include "tst_semantic_version.moc"
