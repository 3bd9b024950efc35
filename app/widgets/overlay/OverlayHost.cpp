#include "widgets/overlay/OverlayHost.h"

#include "main/AppStartUp.h"

#include <QApplication>
#include <QWidget>

QWidget* OverlayHost::forContext(QWidget* context)
{
    QWidget* root = AppStartUp::rootView();
    if (!context)
        return root ? root : QApplication::activeWindow();
    if (root && root->window() == context->window())
        return root;
    return context->window();
}
