/*
 * Repairs the text in place and accepts what is left, moving the cursor back by what was removed
 * before it.
 */
#include "widgets/CharacterFilter.h"

#include <algorithm>

CharacterFilter::CharacterFilter(QRegularExpression refused, QObject* parent)
    : QValidator(parent)
    , m_refused(std::move(refused))
{
}

QValidator::State CharacterFilter::validate(QString& input, int& position) const
{
    const int droppedBeforeCursor = position - QString(input.left(position)).remove(m_refused).size();
    input.remove(m_refused);
    position -= droppedBeforeCursor;
    if (m_maxLength >= 0 && input.size() > m_maxLength) {
        // What was just typed or pasted ends at the cursor: its last characters go.
        const int excess = static_cast<int>(input.size()) - m_maxLength;
        // With a limit of 5, "99" typed into "12345" after the 2 gives "1299345", cursor 4, excess
        // 2: characters 2 and 3 go, leaving "12345".
        const int from = std::max(0, position - excess);
        input.remove(from, excess);
        position = from;
    }
    return Acceptable;
}
