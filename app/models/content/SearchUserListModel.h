#pragma once

#include "models/content/ContentReply.h"
#include "models/content/SearchUserListData.h"

#include <QList>

// The reply of the user search, users in the server's order.
using SearchUserListModel = ContentReply<QList<SearchUserListData>>;
