#pragma once

#include "app_export.h"

#include <QList>
#include <QTextEdit>

#include <functional>

class QSyntaxHighlighter;
class QValidator;

namespace kolvane::views {

// A text input whose text the program styles in runs (colour, or hidden: a
// run drawn nowhere and taking no width that still holds cursor positions).
// One line or several; it grows with its text from a minimum number of
// lines. Its limit counts user-perceived characters (a flag or an accented
// letter is one), cut at their boundaries, and an optional validator drops
// characters as they come. It tells the user's changes (typing, deleting,
// pasting, cutting, undo, a committed input-method text) from text the
// program sets, and pastes plain text only. Positions are UTF-16 units.
class APP_EXPORT StyledTextField : public QTextEdit {
    Q_OBJECT
public:
    struct Run {
        int start = 0;
        int length = 0;
        enum class Look { Plain, Accent, Hidden } look = Look::Plain;
        bool operator==(const Run&) const = default;
    };
    using Styler = std::function<QList<Run>(const QString& text)>;

    explicit StyledTextField(bool multiLine = true, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    // Sets the text as the program, with the cursor at `cursor` (-1: the end).
    void setProgramText(const QString& text, int cursor = -1);
    int cursorPosition() const;

    void setStyler(Styler styler);
    void setAccentColor(const QColor& colour);
    void setHint(const QString& hint) { setPlaceholderText(hint); }
    // 0: no limit.
    void setCharacterLimit(int graphemes) { m_limit = graphemes; }
    void setValidator(const QValidator* validator) { m_validator = validator; }
    void setMinimumLines(int lines);

    static int graphemeCount(const QString& text);
    // The first `graphemes` user-perceived characters of `text`.
    static QString firstGraphemes(const QString& text, int graphemes);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A change the user made, with the cursor after it.
    void userEdited(const QString& text, int cursor);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onContentsChanged();
    void updateHeight();

    bool m_multiLine;
    bool m_programSetting = false;
    bool m_fixing = false;
    int m_limit = 0;
    int m_minimumLines = 1;
    const QValidator* m_validator = nullptr;
    QSyntaxHighlighter* m_highlighter = nullptr;
    QString m_lastText;
};

} // namespace kolvane::views
