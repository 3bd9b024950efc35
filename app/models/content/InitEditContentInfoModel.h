#pragma once

#include "models/content/ContentReply.h"
#include "models/content/InitEditContentInfoData.h"

// The reply of loading one post for editing.
using InitEditContentInfoModel = ContentReply<InitEditContentInfoData>;
