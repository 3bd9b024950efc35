#pragma once

#include "models/content/ContentReply.h"
#include "models/content/ContentWaterfallData.h"

#include <QList>

// The reply of the own-posts listing, posts in the server's order.
using ContentWaterfallModel = ContentReply<QList<ContentWaterfallData>>;
