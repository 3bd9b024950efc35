#pragma once

#include "app_export.h"
#include "widgets/imageEditor/OperateType.h"

#include <QAbstractButton>

// A tool of the bottom bar: its icon over its label, both marked while the
// tool is the current one.
class APP_EXPORT EditorToolButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QRgb markedLabel = 0xFFFA4D32;
    static constexpr QRgb idleLabel = 0xFF7F7F7F;

    EditorToolButton(OperateType tool, const QString& label, QWidget* parent = nullptr);

    OperateType tool() const { return m_tool; }
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);
    QColor labelColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildIcon();
    QFont labelFont() const;

    OperateType m_tool;
    bool m_marked = false;
    QWidget* m_icon = nullptr;
};
