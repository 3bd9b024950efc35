#pragma once

#include "app_export.h"
#include "platform/views/ResourceIcons.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// "处理中...": first a running indicator with "上传任务处理中，请稍候...",
// then a bar and "已处理 n / N 个文件" while files are looked at, then a
// tick with "处理完成，共 n 个文件，已准备好上传！" and "开始上传" — or an
// error mark with "处理失败，请重试！". Until it is done its one button is
// "取消".
class APP_EXPORT UploadPreparationDialog : public QWidget {
    Q_OBJECT
public:
    enum class State { Waiting, Counting, Done, Failed };

    explicit UploadPreparationDialog(int chosen, QWidget* parent = nullptr);

    void setCount(int count);
    void setDone(int count);
    void setFailed();

    State state() const { return m_state; }
    QString bodyText() const;
    QString buttonText() const;
    int progressValue() const; // 0…100; -1 while running without an end

Q_SIGNALS:
    // true: "开始上传"; false: "取消".
    void answered(bool start);

private:
    void showMark(ResourceIcons::Name icon, const QString& kind);
    int m_chosen;
    State m_state = State::Waiting;
    QProgressBar* m_bar;
    QLabel* m_mark;
    QLabel* m_text;
    QPushButton* m_button;
};
