#pragma once

#include "models/content/ContentReply.h"
#include "models/content/ContentTopicListData.h"

#include <QList>

// The reply of the topic search, topics in the server's order.
using ContentTopicListModel = ContentReply<QList<ContentTopicListData>>;
