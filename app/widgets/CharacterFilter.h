#pragma once

#include "app_export.h"

#include <QRegularExpression>
#include <QValidator>

// Keeps a text field to the characters it accepts: whatever else is typed or
// pasted is dropped, and the rest of the input is kept; with a length limit,
// what is typed or pasted past it is not taken.
class APP_EXPORT CharacterFilter : public QValidator {
    Q_OBJECT
public:
    // `refused` matches the characters to drop.
    CharacterFilter(QRegularExpression refused, QObject* parent = nullptr);

    // Counted after the filter: a field's own length limit would cut a pasted
    // "139 0000 0002" before its spaces were dropped.
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }

    State validate(QString& input, int& position) const override;

private:
    QRegularExpression m_refused;
    int m_maxLength = -1;
};
