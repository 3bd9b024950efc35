#pragma once

#include "app_export.h"

#include <QObject>

// A long step of a service shown in a dialog it cannot reach itself (see
// ServiceNotifier::showProgress): the service reports, the dialog follows,
// and the user's answer comes back here.
class APP_EXPORT ServiceProgress : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        // "下载更新": the bytes received and "取消".
        Download,
        // "处理中...": the files looked at of those chosen, then "开始上传";
        // "取消" until the files are done.
        Preparation,
    };

    explicit ServiceProgress(Kind kind, int chosen = 0)
        : m_kind(kind)
        , m_chosen(chosen)
    {
    }

    Kind kind() const { return m_kind; }
    int chosen() const { return m_chosen; }

    // total < 0: unknown.
    void setBytes(qint64 received, qint64 total) { Q_EMIT bytesChanged(received, total); }
    void setCount(int count) { Q_EMIT countChanged(count); }
    void setDone(int count) { Q_EMIT done(count); }
    // The service has no more use for the dialog: it closes without an answer.
    void close() { Q_EMIT closeRequested(); }
    // The dialog's side: what the user pressed.
    void answer(bool goOn) { Q_EMIT answered(goOn); }

Q_SIGNALS:
    void bytesChanged(qint64 received, qint64 total);
    void countChanged(int count);
    void done(int count);
    void closeRequested();
    // The user's answer ("取消": false, "开始上传": true); the dialog closes with it.
    void answered(bool goOn);

private:
    Kind m_kind;
    int m_chosen;
};
