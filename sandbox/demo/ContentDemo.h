#pragma once

#include "ContentEndpoints.h"

#include <memory>

class ObjectStoreDouble;
class PlatformDouble;

// The demo world's posts: over thirty published posts and a few drafts of
// the demo user, with pictures kept in the object store (the cover is the
// first picture's compressed copy), topics to pick after "#" and users to
// mention after "@".
namespace ContentDemo {
// Without a store the posts have no pictures.
std::shared_ptr<ContentEndpoints> install(PlatformDouble& platform, ObjectStoreDouble* store, qint64 userId);
} // namespace ContentDemo
