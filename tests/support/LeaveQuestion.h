#pragma once

#include "router/Router.h"
#include "widgets/dialogManager/ConfirmDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

// The question the router asks before unsaved work is thrown away, when one
// is on screen in any window.
inline ConfirmDialog* shownLeaveQuestion()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (ConfirmDialog* dialog : top->findChildren<ConfirmDialog*>()) {
            if (dialog->isVisible() && dialog->message() == Router::LeaveQuestion)
                return dialog;
        }
    }
    return nullptr;
}

// Clicks "确认" (leave) or "取消" (stay) on it.
inline void answerLeaveQuestion(ConfirmDialog* question, bool leave)
{
    auto* button = question->findChild<QPushButton*>(leave ? "confirmButton" : "cancelButton");
    QTest::mouseClick(button, Qt::LeftButton);
}
