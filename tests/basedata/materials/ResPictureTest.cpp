// Material pictures: the names of a material, opening, saving by copy with the overwrite question, deleting, and
// the viewer showing JPEG, PNG and BMP files.
#include "basedata/materials/ResPicture.h"

#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/ResourceTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace senvara::materials;
using namespace senvara::platform;
using namespace senvara::db;
using namespace mattest;
using testenv::Backend;

namespace {

QString MakeImage(const QString &path, const char *format, QColor colour = Qt::darkCyan)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

class ResPictureTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<MatEnv>(GetParam());
        if (!env->ready())
            return;
        const QString id = StoreMaterials(env->op, {{QStringLiteral("G-1"), QStringLiteral("钢筋"),
                                                     QStringLiteral("Φ12"), QStringLiteral("吨"), 3900}})
                               .first();
        table = TIoTable::Create<TResourceTable>(&env->op);
        table->Open();
        material = qobject_cast<TResource *>(table->FindByID(id));
    }
    QString StoredPicture()
    {
        return env->Value(QStringLiteral("SELECT PICTURE FROM tbResource WHERE ID=?"), {material->ID}).toString();
    }
    std::unique_ptr<MatEnv> env;
    std::unique_ptr<TResourceTable> table;
    TResource *material = nullptr;
    QTemporaryDir outside;
};

TEST_P(ResPictureTest, OpenSaveAndDeletePictures)
{
    MAT_REQUIRE(*env);
    ASSERT_TRUE(material);
    TResPictureMan man;
    man.SetMaterial(material);
    EXPECT_TRUE(man.Names().isEmpty());
    EXPECT_TRUE(man.CurrentPath().isEmpty());
    EXPECT_EQ(man.CountText(), QStringLiteral("共0张"));
    EXPECT_EQ(man.MaterialText(), QStringLiteral("当前材料：编号:G-1 ,名称:钢筋 ,规格:Φ12"));

    const QString a = MakeImage(outside.filePath(QStringLiteral("a.jpg")), "JPEG");
    const QString b = MakeImage(outside.filePath(QStringLiteral("b.png")), "PNG");
    EXPECT_TRUE(man.AddFile(a));
    EXPECT_TRUE(man.AddFile(a)); // listed once
    EXPECT_TRUE(man.AddFile(b));
    EXPECT_FALSE(man.AddFile(outside.filePath(QStringLiteral("none.png"))));
    EXPECT_EQ(man.Names(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png")}));
    EXPECT_EQ(man.Sources().size(), 2);

    // A picture of that name is in the folder already: asked, and a No keeps the old file.
    QDir().mkpath(TResPictureMan::PictureFolder());
    MakeImage(TResPictureMan::PicturePath(QStringLiteral("b.png")), "PNG", Qt::red);
    QStringList asked;
    ASSERT_EQ(man.Save([&](const QString &target) {
        asked << QFileInfo(target).fileName();
        return false;
    }),
              TResPictureMan::TSave::Saved);
    EXPECT_EQ(asked, QStringList{QStringLiteral("b.png")});
    EXPECT_TRUE(QFileInfo::exists(TResPictureMan::PicturePath(QStringLiteral("a.jpg"))));
    EXPECT_EQ(QImage(TResPictureMan::PicturePath(QStringLiteral("b.png"))).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(StoredPicture(), QStringLiteral("a.jpg\nb.png"));

    // A source gone before the next save: nothing is recorded.
    const QString c = MakeImage(outside.filePath(QStringLiteral("c.bmp")), "BMP");
    man.AddFile(c);
    QFile::remove(c);
    EXPECT_EQ(man.Save([](const QString &) { return true; }), TResPictureMan::TSave::SourceMissing);
    EXPECT_EQ(StoredPicture(), QStringLiteral("a.jpg\nb.png"));

    // Deleting: the file goes at once, the name stays on the material until the next save (the material as its
    // table reads it now: the viewer wrote its row, not this record).
    std::unique_ptr<TResourceTable> now = TIoTable::Create<TResourceTable>(&env->op);
    ASSERT_TRUE(now->Open());
    TResPictureMan again;
    again.SetMaterial(qobject_cast<TResource *>(now->FindByID(material->ID)));
    EXPECT_EQ(again.Names().size(), 2);
    ASSERT_TRUE(again.SelectIndex(0));
    ASSERT_TRUE(again.DeleteCurrent());
    EXPECT_FALSE(QFileInfo::exists(TResPictureMan::PicturePath(QStringLiteral("a.jpg"))));
    EXPECT_EQ(again.Names(), QStringList{QStringLiteral("b.png")});
    EXPECT_EQ(StoredPicture(), QStringLiteral("a.jpg\nb.png"));
    EXPECT_FALSE(again.DeleteCurrent()); // no current picture any more
}

// Saving over a picture of the same name with a copy that cannot be written whole (the process may write no file
// that large any more: a disk filling up): the picture in the folder stays as it was and nothing is recorded.
TEST_P(ResPictureTest, ACopyThatFailsLeavesThePictureThereAsItWas)
{
    MAT_REQUIRE(*env);
    QDir().mkpath(TResPictureMan::PictureFolder());
    const QString kept = MakeImage(TResPictureMan::PicturePath(QStringLiteral("b.png")), "PNG", Qt::red);
    const qint64 keptSize = QFileInfo(kept).size();
    // the new picture of that name: far larger than the limit below
    QFile large(outside.filePath(QStringLiteral("b.png")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_EQ(large.write(QByteArray(512 * 1024, 'x')), 512 * 1024);
    large.close();
    TResPictureMan man;
    man.SetMaterial(material);
    ASSERT_TRUE(man.AddFile(large.fileName()));

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{64 * 1024, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TResPictureMan::TSave saved = man.Save([](const QString &) { return true; });
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_EQ(saved, TResPictureMan::TSave::Failed);
    EXPECT_EQ(QFileInfo(kept).size(), keptSize);
    EXPECT_EQ(QImage(kept).pixelColor(0, 0), QColor(Qt::red)) << "the old picture is lost";
    EXPECT_EQ(QDir(TResPictureMan::PictureFolder()).entryList(QDir::Files), QStringList{QStringLiteral("b.png")})
        << "a half-written copy is left behind";
    EXPECT_TRUE(StoredPicture().isEmpty());
}

// The material the viewer shows is its values, not the record: the table the record came from may be read again
// (the record freed) before the save, which still writes the material's row.
TEST_P(ResPictureTest, TheMaterialShownOutlivesItsRecord)
{
    MAT_REQUIRE(*env);
    TResPictureMan man;
    man.SetMaterial(material);
    const QString a = MakeImage(outside.filePath(QStringLiteral("a.jpg")), "JPEG");
    ASSERT_TRUE(man.AddFile(a));
    table.reset();
    material = nullptr;
    ASSERT_NE(man.Material(), nullptr);
    EXPECT_EQ(man.MaterialText(), QStringLiteral("当前材料：编号:G-1 ,名称:钢筋 ,规格:Φ12"));
    EXPECT_EQ(man.Save([](const QString &) { return true; }), TResPictureMan::TSave::Saved);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT PICTURE FROM tbResource WHERE RESNO='G-1'")).toString(),
              QStringLiteral("a.jpg"));
}

TEST_P(ResPictureTest, NamesNeverReachOutsideThePictureFolder)
{
    MAT_REQUIRE(*env);
    const QString victim = MakeImage(outside.filePath(QStringLiteral("victim.png")), "PNG");
    material->Picture = QStringLiteral("../../") + QDir(env->app.path()).relativeFilePath(victim) +
                        QStringLiteral("\n..\\..\\victim.png");
    TResPictureMan man;
    man.SetMaterial(material);
    for (int i = 0; i < man.Names().size(); ++i) {
        ASSERT_TRUE(man.SelectIndex(i));
        EXPECT_TRUE(man.CurrentPath().startsWith(TResPictureMan::PictureFolder())) << man.CurrentPath().toStdString();
        man.DeleteCurrent();
    }
    EXPECT_TRUE(QFileInfo::exists(victim));
}

TEST_P(ResPictureTest, ViewerShowsTheFormatsAndCountsMissingFiles)
{
    MAT_REQUIRE(*env);
    QDir().mkpath(TResPictureMan::PictureFolder());
    MakeImage(TResPictureMan::PicturePath(QStringLiteral("p.png")), "PNG");
    MakeImage(TResPictureMan::PicturePath(QStringLiteral("j.jpg")), "JPEG");
    MakeImage(TResPictureMan::PicturePath(QStringLiteral("m.bmp")), "BMP");
    material->Picture = QStringLiteral("gone.png\np.png\nj.jpg\nm.bmp");
    TResPictureForm form;
    form.show();
    form.ShowMaterial(material);
    EXPECT_EQ(form.lblCount->text(), QStringLiteral("共4张"));
    EXPECT_EQ(form.spnIndex->value(), 1);
    EXPECT_TRUE(form.ShownFile().isEmpty()); // a missing file shows nothing, and still counts
    for (int p = 2; p <= 4; ++p) {
        form.spnIndex->setValue(p);
        EXPECT_EQ(QFileInfo(form.ShownFile()).fileName(), QFileInfo(form.Man().Names()[p - 1]).fileName());
        EXPECT_FALSE(form.imgPicture->pixmap().isNull()) << p;
    }
    // A file that is no picture.
    QFile bad(outside.filePath(QStringLiteral("bad.png")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    env->Messages().QueueFile(bad.fileName());
    form.btnOpen->click();
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("图片加载失败！")));
    // An empty material: the count 0 and the index 0.
    material->Picture.clear();
    form.ShowMaterial(material);
    EXPECT_EQ(form.lblCount->text(), QStringLiteral("共0张"));
    EXPECT_EQ(form.spnIndex->value(), 0);
    EXPECT_TRUE(form.ShownFile().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, ResPictureTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
