// The library's single C entry, looked up by the host after loading it.

#include "app_export.h"
#include "main/AppStartUp.h"
#include "main/ChineseTexts.h"
#include "platform/channels/PluginChannel.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

extern "C" APP_EXPORT int kolvane_app_main(kolvane::channels::ChannelMessenger* messenger)
{
    if (!messenger || !QCoreApplication::instance()) {
        std::fprintf(stderr, "kolvanedisk: the library was entered without its host\n");
        return 2;
    }
    kolvane::channels::PluginChannel::setMessenger(messenger);
    ChineseTexts::install();

    QCoro::connect(AppStartUp::run(), QCoreApplication::instance(), [](int status) {
        if (status == 0)
            return;
        // A failed start-up must end the process: a hidden window would
        // otherwise keep it alive with nothing on screen. Queued, because a
        // step that fails before start-up first waits ends here before the
        // host has entered its event loop, and an exit asked for then is lost.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    });
    return 0;
}
