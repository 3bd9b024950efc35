#pragma once

#include "app_export.h"

#include <QWidget>

class EditorPanelController;

// The delete area shown while a caption is dragged: a white card with a red
// bin that says "移动到此处删除", or "释放后删除" while the caption is over it.
class APP_EXPORT EditorDeleteCard : public QWidget {
    Q_OBJECT
public:
    explicit EditorDeleteCard(EditorPanelController* controller, QWidget* parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EditorPanelController* m_controller;
};
