#pragma once
// Material pictures: the files lie in "$APPDIR/ResImage/", a material's Picture column names them, one per
// line. TResPictureMan keeps the pictures of the material being viewed (names, the files opened since it was
// chosen) and copies, records and deletes them; TResPictureForm "材料图片浏览" shows them.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QWidget;

namespace senvara::materials {

class TResource;

// What the viewer shows of a material: its values as they were when it was chosen. The viewer never keeps the record
// itself: a re-read of the library it came from (another clerk's save, the window activated) frees it.
struct TPictureMaterial {
    QString ID;
    QString ResNo;
    QString Name;
    QString Spec;
    QString Picture; // the picture names, one per line
};

class TResPictureMan {
public:
    // Records the picture names of a material (true when its row took them).
    using TStore = std::function<bool(const TPictureMaterial &material, const QString &picture)>;
    // "$APPDIR/ResImage/".
    static QString PictureFolder();
    // The file of a picture name in the picture folder; only the name part of what a column holds counts, so a
    // name never reaches outside the folder.
    static QString PicturePath(const QString &name);

    // The material to view (nullptr: nothing changes). The names become the lines of its Picture; the files
    // opened before are forgotten; the current picture is the first one (none without names). Its values are
    // copied; saving writes its row of the table the record came from (PICTURE by its ID).
    void SetMaterial(const TResource *material);
    // The same for values held elsewhere, saved through store.
    void SetMaterial(const TPictureMaterial &material, TStore store);
    // The material shown (nullptr before one was chosen).
    const TPictureMaterial *Material() const { return m_material ? &*m_material : nullptr; }
    const QStringList &Names() const { return m_names; }
    const QStringList &Sources() const { return m_sources; }
    const QString &CurrentPath() const { return m_current; }

    // Makes a file the current picture. An existing file joins the sources and its name the names (each once);
    // true when the file exists.
    bool AddFile(const QString &path);
    // The picture at index (its file in the picture folder) becomes the current one; false outside the names.
    bool SelectIndex(int index);
    // The position (from 1) of the current picture among the names; 0 when it is none of them.
    int CurrentIndex() const;
    QString CountText() const { return QStringLiteral("共%1张").arg(m_names.size()); }
    QString MaterialText() const;

    enum class TSave { NoMaterial, SourceMissing, Failed, Saved };
    // Copies every source into the picture folder (asking overwrite(target) before replacing a file; a No keeps
    // the file there) and records the names on the material. A source that no longer exists stops the save
    // before anything is recorded. Each copy is written whole beside its target first and then takes the target's
    // place: a copy that fails leaves the file there as it was (and records nothing).
    TSave Save(const std::function<bool(const QString &target)> &overwrite);
    // Forgets the current picture and deletes its file in the picture folder; the material's Picture keeps the
    // name until the next save. False without a current picture.
    bool DeleteCurrent();

private:
    std::optional<TPictureMaterial> m_material;
    TStore m_store;
    QStringList m_names;
    QStringList m_sources;
    QString m_current;
};

class TResPictureForm : public QDialog {
    Q_OBJECT
public:
    explicit TResPictureForm(QWidget *parent = nullptr);

    TResPictureMan &Man() { return m_man; }
    // Makes the material the current one and shows its first picture (its values are copied, see TResPictureMan).
    void ShowMaterial(const TResource *material);
    void ShowMaterial(const TPictureMaterial &material, TResPictureMan::TStore store);
    // Shows one file modally, without the bottom panel (the attachment lists use it); nothing for a blank path.
    void ShowPictureFile(const QString &path);
    // The file shown now; empty when the viewer is blank.
    QString ShownFile() const { return m_shown; }

    void btnOpenClick();
    void btnSaveClick();
    void btnDeleteClick();

    QScrollArea *scrPicture = nullptr;
    QLabel *imgPicture = nullptr;
    QWidget *pnlBottom = nullptr;
    QLabel *lblCount = nullptr;    // 共N张
    QLabel *lblMaterial = nullptr; // 当前材料：... (red)
    QLineEdit *edtPath = nullptr;
    QPushButton *btnOpen = nullptr;   // 打开
    QPushButton *btnSave = nullptr;   // 保存
    QPushButton *btnDelete = nullptr; // 删除
    QSpinBox *spnIndex = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Shows a file ("" or a missing file: blank) and brings the count and the index up to date.
    void ShowFile(const QString &path);
    void UpdateCount();
    void Render();

    TResPictureMan m_man;
    QString m_shown;
    bool m_updating = false;
};

} // namespace senvara::materials
