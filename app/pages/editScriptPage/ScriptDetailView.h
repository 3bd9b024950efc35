#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QWidget>

class QLabel;
class QPushButton;

// A shot as it was when the view opened, to read: its texts as selectable
// rows, its link (a click opens it in the browser) and its four picture
// lists, each a paged area. "关闭" closes it.
class APP_EXPORT ScriptDetailView : public QWidget {
    Q_OBJECT
public:
    ScriptDetailView(const MovieScriptData& shot, int position, QWidget* parent = nullptr);

    QString title() const;
    QLabel* linkRow() const { return m_link; }
    QPushButton* closeButton() const { return m_close; }
    QStringList rowTexts() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void closeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_link;
    QPushButton* m_close;
    QString m_linkText;
    QList<QLabel*> m_rows;
};
