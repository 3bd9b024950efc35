#pragma once

#include "app_export.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// "下载更新": a bar from 0 to 100 with "下载进度：x.x%" below it and one
// "取消" button. Without a known total the bar runs without an end and the
// line shows the amount received instead.
class APP_EXPORT DownloadProgressDialog : public QWidget {
    Q_OBJECT
public:
    explicit DownloadProgressDialog(QWidget* parent = nullptr);

    // total < 0: unknown.
    void setProgress(qint64 received, qint64 total);

    QString progressText() const;
    int progressValue() const;
    bool isIndeterminate() const;

    static QString percentText(qint64 received, qint64 total);

Q_SIGNALS:
    void cancelled();

private:
    QProgressBar* m_bar;
    QLabel* m_text;
};
