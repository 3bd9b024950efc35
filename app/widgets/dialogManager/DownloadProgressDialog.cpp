/*
 * Shows a download as a bar and a line of text, both driven by setProgress(), which switches
 * between a percentage and a busy display depending on whether a total is given. The getters read
 * the state back from the two widgets, so no separate copy can drift from what is shown. The
 * cancel button only emits cancelled(); stopping the download is left to the receiver.
 */
#include "widgets/dialogManager/DownloadProgressDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

DownloadProgressDialog::DownloadProgressDialog(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadProgressDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("kind", "card");
    setMinimumWidth(320);

    auto* title = new QLabel(QStringLiteral("下载更新"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setProperty("kind", "title");

    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_text = new QLabel(percentText(0, 100), this);
    m_text->setObjectName(QStringLiteral("progressText"));

    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("kind", "secondary");
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, &DownloadProgressDialog::cancelled);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(m_bar);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}

QString DownloadProgressDialog::percentText(qint64 received, qint64 total)
{
    // The division is done in double to keep the decimal: 1 of 3 gives 33.3. A total of 0 or less
    // gives 0.0 instead of a division by zero, and received beyond total stays at 100.0.
    const double percent = total > 0 ? qBound(0.0, 100.0 * double(received) / double(total), 100.0) : 0.0;
    return QStringLiteral("下载进度：") + QString::number(percent, 'f', 1) + QLatin1Char('%');
}

void DownloadProgressDialog::setProgress(qint64 received, qint64 total)
{
    // Zero counts as unknown too, not only negative totals.
    if (total <= 0) {
        // No total to divide by: a running bar and the amount so far.
        m_bar->setRange(0, 0);
        m_text->setText(QStringLiteral("下载进度：") + QLocale::c().formattedDataSize(received));
        return;
    }
    // Set again on each call, since an earlier call without a total may have left the range at 0
    // to 0.
    m_bar->setRange(0, 100);
    // Multiplied before dividing, as received / total in integers would be 0 until the end. The
    // result is cut, not rounded: 2 of 3 sets the bar to 66 while the text says 66.7%.
    m_bar->setValue(int(qBound<qint64>(qint64(0), received * 100 / total, qint64(100))));
    m_text->setText(percentText(received, total));
}

QString DownloadProgressDialog::progressText() const { return m_text->text(); }

int DownloadProgressDialog::progressValue() const { return m_bar->value(); }

// The constructor and setProgress() use a maximum of either 100 or 0, so 0 marks the busy state.
bool DownloadProgressDialog::isIndeterminate() const { return m_bar->maximum() == 0; }
