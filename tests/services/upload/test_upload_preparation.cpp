#include "PictureFixtures.h"
#include "ScriptedPlugin.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/upload/ImageUploader.h"
#include "services/upload/UploadPreparation.h"
#include "widgets/upload/UploadPreparationDialog.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The preparation dialog that looks at the chosen files before they become
// upload tasks.
class TestUploadPreparation : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    ScriptedPlugin m_dialog;
    QTemporaryDir m_dir;

    // The preparation reads each picture's first bytes: "a.jpg" is a real one.
    QList<PickedFile> chosen()
    {
        const QString a = fixtures::write(m_dir.filePath("a.jpg"), fixtures::picture(QSize(32, 24), "jpeg"));
        return { PickedFile { "a.jpg", a, 10 }, PickedFile { "b.gif", "/p/b.gif", 10 },
            PickedFile { "c.PNG", "/p/c.PNG", 1073741824LL + 1024 }, PickedFile { "d.heic", "/p/d.heic", 5 } };
    }

    UploadPreparationDialog* dialog() const { return m_host->window().findChild<UploadPreparationDialog*>(); }

    void click()
    {
        auto* button = dialog()->findChild<QPushButton*>(QStringLiteral("preparationButton"));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_host = std::make_unique<TestPluginHost>();
        m_host->replace(kolvane::channels::plugin::FileDialog, &m_dialog);
        m_host->window().resize(1000, 600);
        m_host->window().show();
    }

    void cleanupTestCase() { m_host.reset(); }

    void theDialogFollowsTheFilesAndStartsTheUpload()
    {
        QStringList accepted;
        QStringList texts;
        auto task = ImageUploader::prepareUploads(
            &m_host->window(), chosen(), [&accepted](const PickedFile& f) { accepted << f.name; });
        QVERIFY(dialog());
        QCOMPARE(dialog()->bodyText(), QStringLiteral("上传任务处理中，请稍候..."));
        QCOMPARE(dialog()->buttonText(), QStringLiteral("取消"));
        QCOMPARE(dialog()->progressValue(), -1);
        connect(dialog()->findChild<UploadPreparation*>(), &UploadPreparation::counted, this,
            [this, &texts] { texts << dialog()->bodyText(); });

        QTRY_COMPARE(dialog()->state(), UploadPreparationDialog::State::Done);
        QCOMPARE(texts,
            (QStringList {
                "已处理 1 / 4 个文件", "已处理 2 / 4 个文件", "已处理 3 / 4 个文件", "已处理 4 / 4 个文件" }));
        QCOMPARE(dialog()->bodyText(), QStringLiteral("处理完成，共 4 个文件，已准备好上传！"));
        QCOMPARE(dialog()->buttonText(), QStringLiteral("开始上传"));
        // The GIF and the file one KiB past the limit are counted, not taken.
        QCOMPARE(accepted, (QStringList { "a.jpg", "d.heic" }));

        click();
        QVERIFY(runTask(std::move(task)));
        QTRY_VERIFY(!dialog());
    }

    void cancellingStopsBeforeTheNextFile()
    {
        QStringList accepted;
        auto task = ImageUploader::prepareUploads(
            &m_host->window(), chosen(), [&accepted](const PickedFile& f) { accepted << f.name; });
        QTRY_COMPARE(accepted.size(), 1);
        click();
        QVERIFY(!runTask(std::move(task)));
        // The preparation goes with the dialog: nothing looks at a file after it.
        QTRY_VERIFY(!dialog());
        QCOMPARE(accepted, QStringList { "a.jpg" });
    }

    void pickedPicturesBecomeDriveUploadTasks_data()
    {
        QTest::addColumn<bool>("start");
        QTest::newRow("开始上传") << true;
        QTest::newRow("取消") << false;
    }

    void pickedPicturesBecomeDriveUploadTasks()
    {
        QFETCH(bool, start);
        const QString picture = fixtures::write(m_dir.filePath("IMG_1.jpg"), fixtures::picture(QSize(64, 48), "jpeg"));
        const QString gif = fixtures::write(m_dir.filePath("anim.gif"), "GIF89a");
        m_dialog.on("pickFiles", [picture, gif](const QVariantList&) {
            return kolvane::channels::ChannelReply::success(QStringList { picture, gif });
        });
        ImageUploader::PickedList picked;
        int changes = 0;
        picked.changed = [&changes] { ++changes; };
        auto task = ImageUploader::pickImageWithMemory(picked, "drive-token", "小王", &m_host->window(), 812, true);
        QTRY_VERIFY(dialog() && dialog()->state() == UploadPreparationDialog::State::Done);
        QCOMPARE(picked.items->size(), 1);
        if (!start) {
            // The dialog's "取消" answer (its button says so until the files are done).
            QMetaObject::invokeMethod(dialog(), "answered", Q_ARG(bool, false));
        } else {
            click();
        }
        const QList<TransfersModel> tasks = runTask(std::move(task));
        if (!start) {
            QVERIFY(tasks.isEmpty());
            QVERIFY(picked.items->isEmpty());
            QCOMPARE(changes, 2);
            return;
        }
        QCOMPARE(tasks.size(), 1);
        const TransfersModel& t = tasks.first();
        QVERIFY(t.id.startsWith(QStringLiteral("812") + picture + "true"));
        QVERIFY(t.isBaiduDisk && t.isUpload && !t.needWatermark);
        QCOMPARE(t.orderId, 812);
        QCOMPARE(t.title, QStringLiteral("IMG_1.jpg"));
        QCOMPARE(t.path, picture);
        QCOMPARE(t.savePath, picture);
        QCOMPARE(t.assetId, std::optional<QString>(picture));
        QCOMPARE(t.status, qint64(TransfersModel::Waiting));
        QCOMPARE(t.imgSize, QFileInfo(picture).size());
        QVERIFY(!t.compressedImgUrl);
        QVERIFY(t.baiduTask);
        QCOMPARE(t.baiduTask->accessToken, QStringLiteral("drive-token"));
        QCOMPARE(t.baiduTask->orderDirName, std::optional<QString>(QStringLiteral("812_小王")));
        QCOMPARE(t.baiduTask->isRefinedPic, std::optional<bool>(true));
        QCOMPARE(picked.items->first().Name, QStringLiteral("IMG_1.jpg"));
        QCOMPARE(picked.items->first().OrderId, 812);
    }

    // Bytes named like a picture are refused when picked and said to be so;
    // a format this build cannot decode is still taken on its name.
    void filesThatAreNoPicturesAreRefusedAtPicking()
    {
        const QString picture = fixtures::write(m_dir.filePath("IMG_2.png"), fixtures::picture(QSize(64, 48), "png"));
        const QString pngAsJpg = fixtures::write(m_dir.filePath("IMG_3.jpg"), fixtures::picture(QSize(64, 48), "png"));
        const QString noise = fixtures::write(m_dir.filePath("noise.jpg"), QByteArray(4096, '\x5a'));
        const QString text = fixtures::write(m_dir.filePath("notes.png"), "这不是图片");
        const QString heic = fixtures::write(m_dir.filePath("IMG_4.heic"), QByteArray(64, '\x5a'));
        QVERIFY(!QImageReader::supportedImageFormats().contains("heic"));
        m_dialog.on("pickFiles", [=](const QVariantList&) {
            return kolvane::channels::ChannelReply::success(QStringList { picture, noise, pngAsJpg, text, heic });
        });
        ImageUploader::PickedList picked;
        auto task = ImageUploader::pickImageWithMemory(picked, "drive-token", "小王", &m_host->window(), 812, false);
        QTRY_VERIFY(dialog() && dialog()->state() == UploadPreparationDialog::State::Done);
        QCOMPARE(dialog()->bodyText(), QStringLiteral("处理完成，共 5 个文件，已准备好上传！"));
        QVERIFY(!toastsShownIn(&m_host->window()).contains(ImageUploader::NotAPictureText));
        click();
        QStringList titles;
        for (const TransfersModel& t : runTask(std::move(task)))
            titles << t.title;
        QCOMPARE(titles, (QStringList { "IMG_2.png", "IMG_3.jpg", "IMG_4.heic" }));
        // Said over the page once the dialog has closed, where it can be read.
        QTRY_VERIFY(!dialog());
        QVERIFY(toastsShownIn(&m_host->window()).contains(ImageUploader::NotAPictureText));
    }

    void readablePicturesKeepTheirOrderAndSaySoOnce()
    {
        const QString a = fixtures::write(m_dir.filePath("r1.jpg"), fixtures::picture(QSize(16, 16), "jpeg"));
        const QString b = fixtures::write(m_dir.filePath("r2.webp"), QByteArray(512, '\x01'));
        const QString c = fixtures::write(m_dir.filePath("r3.bmp"), fixtures::picture(QSize(16, 16), "bmp"));
        QWidget* const page = &m_host->window();
        const qsizetype before = toastsShownIn(page).count(ImageUploader::NotAPictureText);
        QCOMPARE(ImageUploader::readablePictures(page, { a, c }), (QStringList { a, c }));
        QCOMPARE(toastsShownIn(page).count(ImageUploader::NotAPictureText), before);
        QCOMPARE(ImageUploader::readablePictures(page, { a, b, c }), (QStringList { a, c }));
        QCOMPARE(toastsShownIn(page).count(ImageUploader::NotAPictureText), before + 1);
    }
};

KOLVANE_TEST_CLASS(TestUploadPreparation)
#include "test_upload_preparation.moc"
