/*
 * Keeps the picture names of one material and lets a dialog show, add, save and delete the files
 * behind them. Choosing a material fills the names and the current path; the dialog hands that
 * path to ShowFile, which loads the image, and UpdateCount brings the count and the spin box in
 * line. Opened files stay where they are until Save copies them and passes the joined names to the
 * store function. A delete acts on the disk at once.
 */
#include "basedata/materials/ResPicture.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "util/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::materials {

// ---- pictures of a material ---------------------------------------------------------------------------------------

QString TResPictureMan::PictureFolder()
{
    return util::ExpandPath(QStringLiteral("$APPDIR\\ResImage\\"));
}

QString TResPictureMan::PicturePath(const QString &name)
{
    // Both kinds of slash must count as separators before the name is cut out: "old\pics\a.jpg"
    // becomes a.jpg in the picture folder. A value ending in a slash has no name part and gives an
    // empty path.
    const QString file = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return file.isEmpty() ? QString() : QDir(PictureFolder()).filePath(file);
}

void TResPictureMan::SetMaterial(const TResource *material)
{
    if (!material)
        return;
    // the row of the table the record came from, by its ID: the record itself may be gone when the save comes
    const db::TIoTable *owner = material->Owner();
    db::TIntfDbOp *db = owner ? owner->GetDbOp() : nullptr;
    const QString table = owner ? owner->GetTableName() : QString();
    // The function keeps the database pointer and the table name, not the record, so the
    // connection must still exist when Save calls it. Without an owner table the pointer is null
    // and each save reports failure.
    SetMaterial(TPictureMaterial{material->ID, material->ResNo, material->Name, material->Spec, material->Picture},
                [db, table](const TPictureMaterial &m, const QString &picture) {
                    try {
                        // Exactly one changed row counts as success; a row deleted in the meantime
                        // gives 0. That and a database error both become false, which Save turns
                        // into Failed.
                        return db && !table.isEmpty() &&
                               db->ExecSQLRows(QStringLiteral("UPDATE ") + table +
                                                   QStringLiteral(" SET PICTURE=? WHERE ID=?"),
                                               {picture, m.ID}) == 1;
                    } catch (const db::EDatabaseError &) {
                        return false;
                    }
                });
}

void TResPictureMan::SetMaterial(const TPictureMaterial &material, TStore store)
{
    m_material = material;
    m_store = std::move(store);
    m_sources.clear();
    m_names.clear();
    // A run of line breaks separates once, and blank lines drop out: "a.jpg\r\n\r\n b.png" gives
    // the two names a.jpg and b.png.
    for (const QString &line : material.Picture.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (!line.trimmed().isEmpty())
            m_names << line.trimmed();
    m_current = m_names.isEmpty() ? QString() : PicturePath(m_names.first());
}

bool TResPictureMan::AddFile(const QString &path)
{
    // Set before the check, so a path that does not exist still becomes the current one, although
    // it joins neither list.
    m_current = path;
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return false;
    if (!m_sources.contains(path))
        m_sources << path;
    const QString name = QFileInfo(path).fileName();
    if (!m_names.contains(name))
        m_names << name;
    return true;
}

bool TResPictureMan::SelectIndex(int index)
{
    if (index < 0 || index >= m_names.size())
        return false;
    m_current = PicturePath(m_names[index]);
    return true;
}

int TResPictureMan::CurrentIndex() const
{
    if (m_current.isEmpty())
        return 0;
    // The comparison is by file name, so a picture opened from another folder is found too.
    // indexOf gives -1 for an unknown name, which becomes 0.
    return int(m_names.indexOf(QFileInfo(m_current).fileName())) + 1;
}

QString TResPictureMan::MaterialText() const
{
    if (!m_material)
        return QStringLiteral("当前材料：");
    return QStringLiteral("当前材料：编号:") + m_material->ResNo + QStringLiteral(" ,名称:") + m_material->Name +
           QStringLiteral(" ,规格:") + m_material->Spec;
}

namespace {

// Copies source onto target: the copy is written whole beside the target and then takes its place in one step, so a
// copy that fails (the source unreadable, the disk full) leaves a file already there as it was.
bool ReplaceWithCopy(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // A file of 150000 bytes passes as 65536, 65536 and 18928 bytes; the next read gives 0 and
        // ends the loop. A negative result is a read error.
        const qint64 read = in.read(block.data(), block.size());
        if (read < 0 || (read > 0 && out.write(block.constData(), read) != read)) {
            out.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
    }
    // The target is replaced only here; commit also fails when an earlier write went wrong.
    return out.commit();
}

} // namespace

TResPictureMan::TSave TResPictureMan::Save(const std::function<bool(const QString &target)> &overwrite)
{
    if (!m_material)
        return TSave::NoMaterial;
    for (const QString &source : m_sources)
        if (!QFileInfo(source).isFile())
            return TSave::SourceMissing;
    QDir().mkpath(PictureFolder());
    for (const QString &source : std::as_const(m_sources)) {
        const QString target = PicturePath(QFileInfo(source).fileName());
        if (QFileInfo::exists(target)) {
            // A No skips just this copy; the name stays in the list and is recorded, then standing
            // for the file already in the folder.
            if (!overwrite(target))
                continue;
            // A picture that already is the target file stays as it is.
            if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
                continue;
        }
        if (!ReplaceWithCopy(source, target))
            return TSave::Failed;
    }
    // The names are recorded last, when each copy has succeeded or been skipped. If the store
    // refuses them, the copied files remain in the folder and the kept Picture text stays
    // unchanged.
    const QString picture = m_names.join(QLatin1Char('\n'));
    if (!m_store || !m_store(*m_material, picture))
        return TSave::Failed;
    m_material->Picture = picture;
    return TSave::Saved;
}

bool TResPictureMan::DeleteCurrent()
{
    if (m_current.isEmpty())
        return false;
    const QString name = QFileInfo(m_current).fileName();
    m_sources.removeAll(m_current);
    m_names.removeAll(name);
    // The file to delete is looked up by name in the picture folder, so a picture opened from
    // elsewhere keeps its original.
    const QString file = PicturePath(name);
    if (!file.isEmpty() && QFileInfo::exists(file))
        QFile::remove(file);
    // With no current picture CurrentIndex gives 0, which makes the viewer's UpdateCount move on
    // to the first remaining name.
    m_current.clear();
    return true;
}

// ---- the viewer -------------------------------------------------------------------------------------------------

TResPictureForm::TResPictureForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("材料图片浏览"));
    setObjectName(QStringLiteral("ResPictureForm"));
    resize(720, 560);
    auto *layout = new QVBoxLayout(this);
    scrPicture = new QScrollArea(this);
    scrPicture->setAlignment(Qt::AlignCenter);
    scrPicture->setWidgetResizable(true);
    imgPicture = new QLabel(scrPicture);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setBackgroundRole(QPalette::Base);
    imgPicture->setAutoFillBackground(true);
    scrPicture->setWidget(imgPicture);
    layout->addWidget(scrPicture, 1);

    pnlBottom = new QWidget(this);
    auto *bottom = new QVBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto *first = new QHBoxLayout;
    lblCount = new QLabel(QStringLiteral("共4张"), pnlBottom);
    lblMaterial = new QLabel(QStringLiteral("当前材料："), pnlBottom);
    lblMaterial->setTextFormat(Qt::PlainText); // the material's name as it was entered
    QPalette red = lblMaterial->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblMaterial->setPalette(red);
    first->addWidget(lblCount);
    first->addWidget(lblMaterial, 1);
    spnIndex = new QSpinBox(pnlBottom);
    spnIndex->setRange(0, 0);
    first->addWidget(spnIndex);
    bottom->addLayout(first);
    auto *second = new QHBoxLayout;
    edtPath = new QLineEdit(pnlBottom);
    platform::MakePickerField(edtPath, nullptr); // the picture's file, shown only
    btnOpen = new QPushButton(QStringLiteral("打开"), pnlBottom);
    btnSave = new QPushButton(QStringLiteral("保存"), pnlBottom);
    btnDelete = new QPushButton(QStringLiteral("删除"), pnlBottom);
    for (QPushButton *b : {btnOpen, btnSave, btnDelete})
        b->setAutoDefault(false);
    second->addWidget(edtPath, 1);
    second->addWidget(btnOpen);
    second->addWidget(btnSave);
    second->addWidget(btnDelete);
    bottom->addLayout(second);
    layout->addWidget(pnlBottom);

    connect(btnOpen, &QPushButton::clicked, this, Guarded([this] { btnOpenClick(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] { btnDeleteClick(); }));
    // The spin box counts from 1 and the names from 0, hence p - 1. While m_updating is set the
    // change comes from UpdateCount, and reacting would show the picture again.
    connect(spnIndex, &QSpinBox::valueChanged, this, [this](int p) {
        if (m_updating || !m_man.SelectIndex(p - 1))
            return;
        GuardUi([this] { ShowFile(m_man.CurrentPath()); });
    });
    UpdateCount();
}

void TResPictureForm::ShowMaterial(const TResource *material)
{
    if (!material)
        return;
    m_man.SetMaterial(material);
    lblMaterial->setText(m_man.MaterialText());
    ShowFile(m_man.CurrentPath());
}

void TResPictureForm::ShowMaterial(const TPictureMaterial &material, TResPictureMan::TStore store)
{
    m_man.SetMaterial(material, std::move(store));
    lblMaterial->setText(m_man.MaterialText());
    ShowFile(m_man.CurrentPath());
}

void TResPictureForm::ShowFile(const QString &path)
{
    // Blanked first so that a missing or unreadable file leaves no earlier picture standing; the
    // empty m_shown also keeps Render from drawing the pixmap still held in the property.
    m_shown.clear();
    imgPicture->clear();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) {
            ErrorBox(QStringLiteral("图片加载失败！"));
            throw EAbort();
        }
        m_shown = path;
        // The full-size pixmap stays with the label, so each resize scales from the original and
        // loses no sharpness by repeated scaling.
        imgPicture->setProperty("picture", QPixmap::fromImage(image));
        Render();
    }
    UpdateCount();
}

void TResPictureForm::Render()
{
    const QPixmap pixmap = imgPicture->property("picture").value<QPixmap>();
    if (pixmap.isNull() || m_shown.isEmpty())
        return;
    // With a viewport of 704 x 404 the room is 700 x 400: a picture of 1400 x 1000 is drawn at 560
    // x 400, one of 300 x 200 stays as it is.
    const QSize room = scrPicture->viewport()->size() - QSize(4, 4);
    // Large pictures fit the window; small ones keep their size.
    imgPicture->setPixmap(pixmap.width() > room.width() || pixmap.height() > room.height()
                              ? pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : pixmap);
}

void TResPictureForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Render();
}

void TResPictureForm::UpdateCount()
{
    lblCount->setText(m_man.CountText());
    const int n = int(m_man.Names().size());
    int index = m_man.CurrentIndex();
    // The current picture is none of the names, as after a delete, so the first name takes over.
    // ShowFile ends in UpdateCount itself, and the return leaves the spin box to that inner call.
    if (index == 0 && n > 0 && m_man.SelectIndex(0)) {
        index = 1;
        if (m_shown != m_man.CurrentPath()) {
            ShowFile(m_man.CurrentPath());
            return;
        }
    }
    // The flag must cover both calls, since setting the range can already change the value: going
    // from 0..0 to 1..3 pushes 0 to 1.
    m_updating = true;
    spnIndex->setRange(n > 0 ? 1 : 0, n);
    spnIndex->setValue(index);
    m_updating = false;
}

void TResPictureForm::btnOpenClick()
{
    QString file;
    const QString folder = TResPictureMan::PictureFolder();
    if (!SelectOpenFile(file, QStringLiteral("图片文件|*.jpg;*.jpeg;*.bmp;*.png"),
                        folder.isEmpty() ? QStringLiteral(".\\") : folder, QStringLiteral("材料图片")))
        return;
    edtPath->setText(file);
    m_man.AddFile(file);
    ShowFile(m_man.CurrentPath());
}

void TResPictureForm::btnSaveClick()
{
    // NoMaterial stays silent. The question is handed in as a callback, which keeps TResPictureMan
    // free of dialogs, and it is asked for each source whose target exists.
    switch (m_man.Save([](const QString &) { return AskBox(QStringLiteral("文件已存在是否覆盖！")) == mrYes; })) {
    case TResPictureMan::TSave::NoMaterial: break;
    case TResPictureMan::TSave::SourceMissing: HintBox(QStringLiteral("原文件不存在！")); break;
    case TResPictureMan::TSave::Failed: ErrorBox(QStringLiteral("图片保存失败！")); break;
    case TResPictureMan::TSave::Saved: HintBox(QStringLiteral("保存成功！")); break;
    }
}

void TResPictureForm::btnDeleteClick()
{
    if (m_man.CurrentPath().isEmpty() || AskBox(QStringLiteral("确定删除？")) == mrNo)
        return;
    m_man.DeleteCurrent();
    ShowFile(QString());
}

void TResPictureForm::ShowPictureFile(const QString &path)
{
    if (path.trimmed().isEmpty())
        return;
    pnlBottom->setVisible(false);
    // The path goes straight to ShowFile, so it joins neither the names nor the sources.
    ShowFile(path);
    RunModal(*this);
    pnlBottom->setVisible(true);
}

} // namespace senvara::materials
