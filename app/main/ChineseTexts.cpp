#include "main/ChineseTexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

void ChineseTexts::install()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // The host makes its window before it enters the library; the widgets in
    // it take the locale from the window, which keeps the one it was made with.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->testAttribute(Qt::WA_SetLocale))
            window->setLocale(chinese);
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qWarning().noquote() << "Qt's Chinese translations are missing from" << folder;
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}
