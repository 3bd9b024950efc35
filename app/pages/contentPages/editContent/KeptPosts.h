#pragma once

#include "app_export.h"
#include "models/content/ContentImageUrlData.h"

#include <QList>
#include <QString>

#include <optional>

// Posts the editor held unsaved when the service ended the session (the
// account signed in elsewhere, the chat signature expired): nobody could be
// asked, so each is kept for its account, as the chat keeps a draft it could
// not give, and the editor opens on it at that account's next sign-in. They
// are kept on the device (SQLite in the app's data folder), so that a quit
// before that sign-in loses nothing; without a usable file, for the run only.
// A post is kept as its form holds it: texts, prices and its uploaded
// pictures; pictures still uploading then are not kept, their upload ended
// with the session. A post stays on the device while its editor is open, so
// that a client killed meanwhile opens it again; it leaves once the post is
// saved or the user lets it go.
class APP_EXPORT KeptPosts {
public:
    struct Post {
        qint64 contentId = 0; // 0: a new post
        QString title;
        QString body;
        QString singlePrice;
        QString groupPrice;
        QList<ContentImageUrlData> pictures;
    };

    // Replaces what was kept of the same post for the account.
    static void keep(qint64 userId, const Post& post);
    // The post of the account to open first, if any is kept.
    static std::optional<qint64> firstOf(qint64 userId);
    // The kept post `contentId` of the account; it stays kept.
    static std::optional<Post> find(qint64 userId, qint64 contentId);
    // Forgets the kept post `contentId` of the account.
    static void drop(qint64 userId, qint64 contentId);

    // Where they are kept.
    static QString defaultPath();
    // Forgets every kept post, on the device too.
    static void resetForTest();
    // Lets go of the device's store, as the end of a run does: the next use
    // reads what the device holds.
    static void closeForTest();
};
