#include "SuiteMain.h"
#include "TestTasks.h"
#include "services/core/CredentialStore.h"
#include "services/core/Storage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString Service = QStringLiteral("kolvanedisk-tst-session-runs");

struct Run {
    QStringList lines;
    QString console;
    QString line(const QString& label) const
    {
        for (const QString& l : lines) {
            if (l.startsWith(label + QLatin1Char(' ')))
                return l.mid(label.size() + 1);
        }
        return {};
    }
};
} // namespace

// The session over several runs of the client, each a process of its own,
// with the desktop's credential store working, then failing, then working
// again. Whatever a run starts with, it never pairs one user's token with
// another user's id.
class TestSessionAcrossRuns : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

    Run run(bool keyring, const QStringList& signIn = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", m_config.path());
        if (!keyring)
            env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kolvane-no-bus");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("KOLVANE_TEST_DIR") + "/session_run", QStringList { Service } + signIn);
        Run r;
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            r.console = QStringLiteral("the run did not end well: ") + QString::fromUtf8(p.readAllStandardError());
            return r;
        }
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.console = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    void forget()
    {
        for (const QString& key : Storage::ProtectedKeys)
            runTask(CredentialStore::remove(Service, key));
    }

private Q_SLOTS:
    void initTestCase() { forget(); }
    void cleanupTestCase() { forget(); }

    void aFailingKeyringInTheMiddleRunPairsNothingWrongly()
    {
        QVERIFY(m_config.isValid());
        const QHash<QString, QString> owner { { "token-A", "1001" }, { "token-B", "2002" } };
        const auto paired = [&owner](const QString& session) {
            const QStringList parts = session.split(QLatin1Char(' '));
            return parts.size() == 2 && (parts.at(0) == "-" || owner.value(parts.at(0)) == parts.at(1));
        };

        const Run first = run(true, { "token-A", "1001" });
        QVERIFY2(!first.lines.isEmpty(), qPrintable(first.console));
        QCOMPARE(first.line("start"), QStringLiteral("- 0"));
        QCOMPARE(first.line("signed-in"), QStringLiteral("token-A 1001"));

        // The keyring fails: user B still signs in and works for this run;
        // the write that did not reach the store is reported.
        const Run second = run(false, { "token-B", "2002" });
        QVERIFY2(!second.lines.isEmpty(), qPrintable(second.console));
        QVERIFY2(paired(second.line("start")), qPrintable(second.line("start")));
        QCOMPARE(second.line("store"), QStringLiteral("unavailable"));
        QCOMPARE(second.line("signed-in"), QStringLiteral("token-B 2002"));
        QVERIFY2(second.console.contains(QStringLiteral("存储数据失败: ")), qPrintable(second.console));
        QVERIFY(!second.console.contains(QStringLiteral("token-B")));

        // The keyring works again and still holds A's token, which no longer
        // belongs to the last sign-in: it is dropped, not paired with B's id.
        const Run third = run(true);
        QVERIFY2(!third.lines.isEmpty(), qPrintable(third.console));
        QVERIFY2(paired(third.line("start")), qPrintable(third.line("start")));
        QCOMPARE(third.line("start"), QStringLiteral("- 0"));
        QCOMPARE(third.line("store"), QStringLiteral("none"));
    }

    void aWorkingKeyringKeepsTheSessionBetweenRuns()
    {
        run(true, { "token-A", "1001" });
        const Run next = run(true);
        QCOMPARE(next.line("start"), QStringLiteral("token-A 1001"));
        QCOMPARE(next.line("store"), QStringLiteral("\"token-A\""));
    }
};

KOLVANE_TEST_CLASS(TestSessionAcrossRuns)
#include "test_session_across_runs.moc"
