#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QHash>

#include <memory>
#include <typeinfo>

namespace kolvane::chat {

// Process-wide registry through which the chat views find the objects start-up made
// (the conversation controller, the signed-in user's profile …), one per type.
class APP_EXPORT ChatServiceLocator {
public:
    static ChatServiceLocator& instance();
    static void resetForTest();

    // A later registration of the same type replaces the earlier one.
    template <class T>
    void registerSingleton(std::shared_ptr<T> object)
    {
        m_objects.insert(keyOf<T>(), std::static_pointer_cast<void>(std::move(object)));
    }
    template <class T>
    bool isRegistered() const
    {
        return m_objects.contains(keyOf<T>());
    }
    // Nothing when no object of that type was registered.
    template <class T>
    std::shared_ptr<T> get() const
    {
        return std::static_pointer_cast<T>(m_objects.value(keyOf<T>()));
    }

private:
    ChatServiceLocator() = default;
    // Type names, not type_info objects, identify a type on both sides of the library
    // boundary whatever the symbol visibility.
    template <class T>
    static QByteArray keyOf()
    {
        return QByteArray(typeid(T).name());
    }

    QHash<QByteArray, std::shared_ptr<void>> m_objects;
};

} // namespace kolvane::chat
