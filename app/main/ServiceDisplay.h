#pragma once

#include "services/core/ServiceNotifier.h"

// What services have to say, shown with the toasts and dialogs every page
// uses, over the root view. Installed while the library loads, so that a
// service says nothing into the void in a program without the root view
// either (a test's window, start-up).
class ServiceDisplay final : public ServiceNotifier::Display {
public:
    void notify(QWidget* context, ServiceNotifier::Kind kind, const QString& message) override;
    QCoro::Task<std::optional<bool>> ask(
        QWidget* context, ServiceNotifier::Question question, QString message) override;
    bool canShow(QWidget* context) const override;
    QCoro::Task<std::optional<bool>> showProgress(QWidget* context, ServiceProgress* progress) override;
};
