/*
 * Opens Qt's own file dialog in its upload, save and folder forms and checks that what it shows
 * contains no Latin words. The translations are installed once, before the first dialog is built;
 * each data row then shows a dialog, gathers its visible texts and searches them one by one.
 */
#include "SuiteMain.h"
#include "main/ChineseTexts.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

namespace {
// What a dialog says to the user: its title, labels and buttons, without
// the mnemonic marks ("打开(&O)" reads "打开").
QStringList wordsOf(QWidget* dialog)
{
    QStringList words { dialog->windowTitle() };
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisibleTo(dialog))
            words << label->text();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(dialog))
            words << button->text();
    // The bracketed form comes first so that "(&O)" goes as a whole; the second branch removes a
    // lone mark, turning "&Open" into "Open".
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    for (QString& word : words)
        word.remove(mnemonic);
    // Empty texts are dropped so that the caller's count covers real words only.
    words.removeAll(QString());
    return words;
}
} // namespace

// The file, save and folder dialogs are Qt's own; the user reads them in Chinese.
class TestChineseTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ChineseTexts::install(); }

    void qtsFileDialogsSpeakChinese_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("save");
        QTest::newRow("open (upload)") << int(QFileDialog::ExistingFiles) << false;
        QTest::newRow("save") << int(QFileDialog::AnyFile) << true;
        QTest::newRow("folder") << int(QFileDialog::Directory) << false;
    }
    void qtsFileDialogsSpeakChinese()
    {
        QFETCH(int, mode);
        QFETCH(bool, save);
        QFileDialog dialog(nullptr, QString(), QDir::tempPath());
        // A native dialog would have no child labels or buttons to read.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::FileMode(mode));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.resize(1000, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList words = wordsOf(&dialog);
        // Without a minimum, the loop below would pass on an empty list.
        QVERIFY(words.size() >= 4);
        // Two letters in a row are needed for a match: "OK" fails the test, while a single letter
        // such as "C" is allowed.
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString& word : words)
            QVERIFY2(
                !latin.match(word).hasMatch(), qPrintable(QStringLiteral("\"%1\" in %2").arg(word, words.join('|'))));
        dialog.reject();
    }
};

KOLVANE_TEST_CLASS(TestChineseTexts)
#include "test_chinese_texts.moc"
