#pragma once

#include "widgets/customRadio/CustomHorizontalRadioGroup.h"

#include <functional>
#include <optional>

// A row of radio choices over values of any type: one item per value, each a
// radio button followed by its label; picking one (button or label) selects
// its value and hands it to `onChanged`.
template <class T> class CustomHorizontalRadio : public CustomHorizontalRadioGroup {
public:
    CustomHorizontalRadio(QList<T> values, const QStringList& labels, const T& initialValue,
        std::function<void(const T&)> onChanged, int fontSize, bool compact = true, bool labelsTappable = true,
        QWidget* parent = nullptr)
        : CustomHorizontalRadioGroup(
            labels, int(values.indexOf(initialValue)), fontSize, compact, labelsTappable, parent)
        , m_values(std::move(values))
    {
        QObject::connect(this, &CustomHorizontalRadioGroup::picked, this, [this, onChanged](int index) {
            if (onChanged && index >= 0 && index < m_values.size())
                onChanged(m_values.at(index));
        });
    }

    std::optional<T> selectedValue() const
    {
        const int index = selectedIndex();
        if (index < 0 || index >= m_values.size())
            return std::nullopt;
        return m_values.at(index);
    }

private:
    QList<T> m_values;
};
