#pragma once

#include "app_export.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class SignatureController;

// The live drawing board over one controller. It is not a widget of its own
// (the picture area paints every layer, turned as a whole); the area hands it
// pointer input already mapped into the board's coordinates.
//
// Qt's mouse has a single pointer id for every press, so the board gives
// each press it accepts a new number: the points of one press are one stroke.
// While a stroke is drawn, presses and releases of other buttons are ignored.
class APP_EXPORT Signature : public QObject {
    Q_OBJECT
public:
    Signature(SignatureController* controller, std::function<int()> nextPointerId, QObject* parent = nullptr);

    SignatureController* controller() const { return m_controller; }
    std::optional<int> activePointer() const { return m_activePointer; }

    void press(QPointF position, Qt::MouseButton button);
    void move(QPointF position);
    void release(QPointF position, Qt::MouseButton button);
    // Like a release at the last position, without a new point.
    void cancel();

private:
    void add(QPointF position);

    QPointer<SignatureController> m_controller;
    std::function<int()> m_nextPointerId;
    std::optional<int> m_activePointer;
    Qt::MouseButton m_activeButton = Qt::NoButton;
};
