#include "pages/contentPages/editContent/KeptPosts.h"

#include <QHash>

namespace {
QHash<qint64, QList<KeptPosts::Post>>& keptByAccount()
{
    static QHash<qint64, QList<KeptPosts::Post>> kept;
    return kept;
}
} // namespace

void KeptPosts::keep(qint64 userId, const Post& post)
{
    if (userId == 0)
        return;
    QList<Post>& posts = keptByAccount()[userId];
    posts.removeIf([&post](const Post& held) { return held.contentId == post.contentId; });
    posts.append(post);
}

std::optional<qint64> KeptPosts::firstOf(qint64 userId)
{
    const QList<Post> posts = keptByAccount().value(userId);
    if (posts.isEmpty())
        return std::nullopt;
    return posts.first().contentId;
}

std::optional<KeptPosts::Post> KeptPosts::take(qint64 userId, qint64 contentId)
{
    const auto it = keptByAccount().find(userId);
    if (it == keptByAccount().end())
        return std::nullopt;
    for (qsizetype i = 0; i < it->size(); ++i) {
        if (it->at(i).contentId != contentId)
            continue;
        Post post = it->takeAt(i);
        if (it->isEmpty())
            keptByAccount().erase(it);
        return post;
    }
    return std::nullopt;
}

void KeptPosts::resetForTest() { keptByAccount().clear(); }
