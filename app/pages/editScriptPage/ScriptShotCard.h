#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QWidget>

class QLabel;
class QToolButton;

// A shot of the script page's grid, numbered by its place: "镜头" + place,
// its first pictures and four texts. A click opens its details, the edit
// mark its edit dialog.
class APP_EXPORT ScriptShotCard : public QWidget {
    Q_OBJECT
public:
    ScriptShotCard(const MovieScriptData& shot, int position, QWidget* parent = nullptr);

    QString numberText() const;
    QStringList chipTexts() const;
    QToolButton* editButton() const { return m_edit; }

Q_SIGNALS:
    void clicked();
    void editClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_number;
    QList<QLabel*> m_chips;
    QToolButton* m_edit;
    bool m_pressed = false;
};
