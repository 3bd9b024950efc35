#pragma once

#include "app_export.h"

#include <QRegularExpression>
#include <QValidator>

// Keeps a text field to the characters it accepts: whatever else is typed or
// pasted is dropped, and the rest of the input is kept.
class APP_EXPORT CharacterFilter : public QValidator {
    Q_OBJECT
public:
    // `refused` matches the characters to drop.
    CharacterFilter(QRegularExpression refused, QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

private:
    QRegularExpression m_refused;
};
