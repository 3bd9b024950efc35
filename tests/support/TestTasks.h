#pragma once

#include <QCoroTask>

// Runs a coroutine to its end from a test (spinning the event loop meanwhile).
template <typename T>
T runTask(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}
