#pragma once

#include "app_export.h"

#include <QObject>
#include <QVariantList>

// Sticker packages the chat page adds to its sticker panel; nothing fills it yet.
class APP_EXPORT CustomStickerPackageData : public QObject {
    Q_OBJECT
public:
    const QVariantList& customStickerPackageList() const { return m_list; }
    void setCustomStickerPackageList(const QVariantList& list)
    {
        m_list = list;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    QVariantList m_list;
};
