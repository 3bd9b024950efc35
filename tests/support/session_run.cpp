// One run of the client's session keeping, for the test over several runs:
// reads the session as start-up does and prints it, then, when asked, signs
// in as sign-in does (the token first, then the user id).
//
//   session_run <credential service> [<token> <user id>]
//
// prints "start <token or -> <user id>", "store <what the credential store
// holds for the token, none, or unavailable>" and, after a sign-in,
// "signed-in <token or -> <user id>" as the rest of that run sees them.

#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/core/ConstantUserId.h"
#include "services/core/CredentialStore.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"

#include <QApplication>

#include <cstdio>

namespace {
void printSession(const char* label, const QString& token, qint64 userId)
{
    std::printf("%s %s %lld\n", label, token.isEmpty() ? "-" : qPrintable(token), static_cast<long long>(userId));
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2 && arguments.size() != 4) {
        std::fprintf(stderr, "usage: session_run <credential service> [<token> <user id>]\n");
        return 2;
    }
    const QString service = arguments.at(1);
    TestPluginHost host;
    Storage::resetForTest(service);
    runTask(Storage::init());

    // In start-up's order.
    const qint64 userId = runTask(ConstantUserId::getData());
    const QString token = runTask(TokenService::getData());
    printSession("start", token, userId);

    const CredentialStore::Result held = runTask(CredentialStore::read(service, TokenService::TokenKey));
    const QString store = held.status == CredentialStore::Status::Ok
        ? held.value
        : (held.status == CredentialStore::Status::NotFound ? QStringLiteral("none") : QStringLiteral("unavailable"));
    std::printf("store %s\n", qPrintable(store));

    if (arguments.size() == 4) {
        runTask(TokenService::setData(arguments.at(2)));
        runTask(ConstantUserId::setData(arguments.at(3).toLongLong()));
        const QString now = runTask(TokenService::getData());
        printSession("signed-in", now, runTask(ConstantUserId::getData()));
    }
    std::fflush(stdout);
    return 0;
}
