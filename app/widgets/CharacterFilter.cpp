#include "widgets/CharacterFilter.h"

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
    return Acceptable;
}
