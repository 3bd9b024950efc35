#pragma once

#include <QString>

class ObjectStoreDouble;

// Starts the object store's double on a free port and points the client at
// it: its certificate trusted, `oss_endpoint` and `oss_connect` set.
bool useTestObjectStore(ObjectStoreDouble& store, QString* error);
