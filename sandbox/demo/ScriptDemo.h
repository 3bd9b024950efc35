#pragma once

#include <QtGlobal>

class ObjectStoreDouble;
class PlatformDouble;

// The demo account's shooting scripts for local runs: a three-shot script of
// one demo order and a history of 45 earlier shots, their pictures kept on
// the object-store double (when it runs).
namespace ScriptDemo {
// The order whose script is seeded: open "/editScript?order_id=<it>".
inline constexpr qint64 DemoOrder = 20251201;
// Without a store the shots carry no pictures.
void install(PlatformDouble& platform, ObjectStoreDouble* store, qint64 userId);
} // namespace ScriptDemo
