/*
 * Makes spacer widgets fixed in one direction that let mouse events through; each has no parent
 * until the caller places it.
 */
#include "widgets/imageEditor/EditorNum.h"

#include <QWidget>

QWidget* EditorNum::hGap(int width)
{
    auto* gap = new QWidget;
    gap->setFixedWidth(width);
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gap;
}

QWidget* EditorNum::vGap(int height)
{
    auto* gap = new QWidget;
    gap->setFixedHeight(height);
    gap->setAttribute(Qt::WA_TransparentForMouseEvents);
    return gap;
}
