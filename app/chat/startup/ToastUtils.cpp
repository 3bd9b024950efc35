#include "chat/startup/ToastUtils.h"

#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/OverlayTimer.h"

#include <QDebug>
#include <QLabel>

void ToastUtils::toast(const QString& text)
{
    // Start-up reports chat problems before the window exists: kept until it shows.
    OverlayHost::whenShown(nullptr, [text](QWidget* host) {
        auto* label = new QLabel(text, host);
        label->setObjectName(QStringLiteral("chatToast"));
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        label->adjustSize();
        label->move((host->width() - label->width()) / 2, host->height() - label->height() - 60);
        label->show();
        label->raise();
        OverlayTimer::after(label, DurationMs, [label] { label->deleteLater(); });
    });
}

void ToastUtils::log(const QString& text)
{
    const QString rule(35, QLatin1Char('='));
    qInfo().noquote() << rule;
    qInfo().noquote() << QStringLiteral("TENCENT_IM_PRINT:") + text;
    qInfo().noquote() << rule;
}
