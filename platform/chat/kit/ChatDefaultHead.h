#pragma once

#include "app_export.h"

#include <QPixmap>

namespace kolvane::chat {

// Our own default head pictures: a person for one-to-one chats, three people for
// groups, drawn at the size asked.
class APP_EXPORT ChatDefaultHead {
public:
    static QPixmap picture(int conversationType, int size);
};

} // namespace kolvane::chat
