/*
 * The store has to start first, since its certificate, endpoint and connect address are asked of
 * it; a failure leaves both variables untouched.
 */
#include "TestObjectStore.h"

#include "ObjectStoreDouble.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"

bool useTestObjectStore(ObjectStoreDouble& store, QString* error)
{
    if (!store.start(0, error) || !TlsTrust::install(store.caFile(), error))
        return false;
    qputenv("KOLVANE_OSS_ENDPOINT", store.endpoint().toUtf8());
    qputenv("KOLVANE_OSS_CONNECT", store.connectAddress().toUtf8());
    Settings::resetForTest();
    return true;
}
