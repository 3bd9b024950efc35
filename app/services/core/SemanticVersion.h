#pragma once

#include "app_export.h"

#include <QString>
#include <QStringList>

#include <compare>
#include <stdexcept>

class APP_EXPORT VersionFormatError : public std::runtime_error {
public:
    explicit VersionFormatError(const std::string& what) : std::runtime_error(what) {}
};

// Digits and dots, an optional pre-release after "-" and an optional build
// part after "+"; ordered by semantic-versioning precedence (build ignored).
class APP_EXPORT SemanticVersion {
public:
    // Throws VersionFormatError.
    static SemanticVersion parse(const QString& text);

    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }

    QString toString() const { return m_text; }

private:
    QList<qulonglong> m_numbers; // major, minor, patch
    QStringList m_preRelease;
    QString m_text;
};
