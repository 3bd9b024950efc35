#pragma once

#include "app_export.h"

#include <QString>

class QWidget;

// Small helpers of the transfer pages.
class APP_EXPORT ManageImageUtils {
public:
    static inline const QString OpenErrorPrefix = QStringLiteral("打开文件夹时发生错误: ");
    static inline const QString CannotOpenText = QStringLiteral("系统无法打开该位置");

    // Asks the desktop to open a local file or folder with its own program,
    // through the opener plug-in (never a shell), and returns at once. When
    // it cannot be opened (gone, not local) the error toast says why on
    // `context`.
    static void openFolder(QWidget* context, const QString& path);
};
