/*
 * Checks how a picture chosen for upload becomes a smaller copy, through
 * ImageUploader::compressImage and the PictureCompressor helpers beneath it. The cases write
 * fixtures into one temporary folder shared by the class, run the task to its end and judge the
 * path it returns: the input path back means no copy was made, while another path is opened again
 * for its format, size and EXIF. The size rule is also checked by itself, on plain numbers without
 * files.
 */
#include "PictureFixtures.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "services/upload/ImageUploader.h"
#include "services/upload/JpegExif.h"
#include "services/upload/PictureCompressor.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray formatOf(const QString& path)
{
    // The format is read from the bytes alone, since a copy may carry a .bmp name over JPEG data
    // and the suffix must not sway the answer.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

QSize shownSize(const QString& path)
{
    // The picture is fully decoded because QImageReader::size() gives the stored size, before the
    // orientation is applied. A 1080 × 1440 copy that still carried tag 6 would come out here as
    // 1440 × 1080.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read().size();
}
} // namespace

// The compressed copy: made on a worker, decoded at its size, EXIF kept with
// the orientation reset, encoded by the name's extension.
class TestCompressImage : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void smallOrUnusableFilesAreTheirOwnCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The short side sits exactly on the 1080 limit, so there is nothing to shrink.
        QTest::newRow("1080 x 1080") << "square.jpg" << fixtures::picture(QSize(1080, 1080), "jpeg");
        QTest::newRow("small png") << "small.png" << fixtures::picture(QSize(800, 600), "png");
        QTest::newRow("not a picture") << "note.jpg" << QByteArray("just text");
        QTest::newRow("empty") << "empty.png" << QByteArray();
        // The bytes are a readable PNG and its short side of 1500 is over the limit, so it is the
        // .heic name, which picks the encoder, that rules a copy out.
        QTest::newRow("heic cannot be written") << "big.heic" << fixtures::picture(QSize(2000, 1500), "png");
    }

    void smallOrUnusableFilesAreTheirOwnCopy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = fixtures::write(m_dir.filePath(name), bytes);
        QString failure;
        QCOMPARE(runTask(ImageUploader::compressImage(path, &failure)), path);
        // No copy was to be made: nothing failed.
        QVERIFY(failure.isEmpty());
    }

    // A copy that is to be made and cannot be written is no silent
    // fall-back to the picture: the caller is told why.
    void aCopyThatCannotBeWrittenSaysWhy()
    {
        const QString path = fixtures::write(m_dir.filePath("large.jpg"), fixtures::picture(QSize(2000, 1500), "jpeg"));
        // A temporary folder that is a file: nothing can be written under it.
        const QString blocked = fixtures::write(m_dir.filePath("blocked-tmp"), QByteArray("x"));
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", blocked.toLocal8Bit());
        QString failure;
        const QString copy = runTask(ImageUploader::compressImage(path, &failure));
        // Put back before the checks: a failed QCOMPARE returns at once and would leave the later
        // cases with the blocked folder.
        qputenv("TMPDIR", before);
        QCOMPARE(copy, path);
        QCOMPARE(failure, PictureCompressor::NotWritableText);

        // The same failure one level down: the target folder does not exist, and the struct
        // carries a detail beside the fixed text.
        PictureCompressor::WriteFailure why;
        QVERIFY(!PictureCompressor::writeCopy(path, m_dir.filePath("no-such-folder"), 1, &why));
        QCOMPARE(why.reason, PictureCompressor::NotWritableText);
        QVERIFY(!why.detail.isEmpty());
    }

    void aMissingFileIsItsOwnCopy()
    {
        // The failure pointer is left out here, so callers who do not ask for the reason still get
        // the path back.
        const QString path = m_dir.filePath("gone.jpg");
        QCOMPARE(runTask(ImageUploader::compressImage(path)), path);
    }

    void aLargePictureGetsAnUprightCopyWithItsExif()
    {
        // Stored 4000 × 3000 and turned a quarter by its orientation tag.
        const QString path = fixtures::write(
            m_dir.filePath("IMG.001.JPG"), fixtures::jpegWithExif(QSize(4000, 3000), 6, "KolvaneCam"));
        const QString copy = runTask(ImageUploader::compressImage(path));
        QVERIFY(copy != path);
        QVERIFY2(QRegularExpression(QStringLiteral("^IMG_\\d{13}_compressed\\.jpg$"))
                     .match(QFileInfo(copy).fileName())
                     .hasMatch(),
            qPrintable(copy));
        // A private folder of its own.
        const QFileInfo folder(QFileInfo(copy).absolutePath());
        // The mask picks out three permission bits, and comparing with an empty set demands that
        // none of them is on.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());

        QCOMPARE(formatOf(copy), QByteArray("jpeg"));
        // Turned upright the picture is 3000 × 4000. The short side goes to 1080, a factor of
        // 0.36, and 4000 × 0.36 gives 1440.
        QCOMPARE(shownSize(copy), QSize(1080, 1440));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray exif = JpegExif::extract(file.readAll());
        // Value 1 means the pixels are shown as stored. They are already turned, so a kept 6 would
        // make viewers turn them a second time.
        QCOMPARE(JpegExif::orientation(exif), 1);
        QVERIFY(exif.contains("KolvaneCam"));
    }

    void theFormatFollowsTheNameAndTheInputIsToldByItsBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("extension");
        QTest::newRow("png under a .jpg name")
            << "edited.jpg" << fixtures::picture(QSize(2000, 1500), "png") << QByteArray("jpeg") << ".jpg";
        QTest::newRow("png") << "shot.PNG" << fixtures::picture(QSize(1500, 2000), "png") << QByteArray("png")
                             << ".png";
        QTest::newRow("webp") << "shot.webp" << fixtures::picture(QSize(2000, 1500), "webp") << QByteArray("webp")
                              << ".webp";
        QTest::newRow("bmp becomes jpeg under its own name")
            << "scan.bmp" << fixtures::picture(QSize(2000, 1500), "bmp") << QByteArray("jpeg") << ".bmp";
    }

    void theFormatFollowsTheNameAndTheInputIsToldByItsBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, written);
        QFETCH(QString, extension);
        const QString copy = runTask(ImageUploader::compressImage(fixtures::write(m_dir.filePath(name), bytes)));
        QVERIFY(copy.endsWith(QStringLiteral("_compressed") + extension));
        QCOMPARE(formatOf(copy), written);
        const QSize size = shownSize(copy);
        QCOMPARE(qMin(size.width(), size.height()), PictureCompressor::MinimumSide);
        // The rows are all 2000 × 1500 or the same on its side: 1500 to 1080 is a factor of 0.72,
        // and 2000 × 0.72 gives 1440.
        QCOMPARE(qMax(size.width(), size.height()), 1440);
    }

    void theTargetSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("target");
        // The short side rules: 4000 to 1080 is 0.27, and 6000 × 0.27 gives 1620.
        QTest::newRow("landscape") << QSize(6000, 4000) << QSize(1620, 1080);
        QTest::newRow("portrait") << QSize(3000, 4000) << QSize(1080, 1440);
        // A short side of 1000 is already under 1080, so the size stays, however long the other
        // side is.
        QTest::newRow("one side small") << QSize(4000, 1000) << QSize(4000, 1000);
        QTest::newRow("exactly") << QSize(1080, 1920) << QSize(1080, 1920);
    }

    void theTargetSize()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, target);
        QCOMPARE(PictureCompressor::targetSize(size), target);
    }
};

KOLVANE_TEST_CLASS(TestCompressImage)
#include "test_compress_image.moc"
