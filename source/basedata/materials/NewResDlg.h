#pragma once
// "材料信息": the dialogs that enter or change one material. TNewResForm is the material library's (with the
// category tree and the special characters), TNewUserResForm the user material list's. Both only collect and
// check the entry; the caller makes the record, numbers, saves and logs it.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QFrame;

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::materials {

class TResource;
class TResourceTable;
struct TResRec;

// What the user typed (untrimmed).
struct TNewResEntry {
    QString ResNo;
    QString Name;
    QString Spec;
    QString Unit;
    QString Category;
};

enum class TNewResMode { None, New, Edit };

// The library dialog's checks in their order; the message of the first that fails, empty when the entry is
// accepted. Duplicates are looked for among the rows of materials (exact comparison of the trimmed texts):
// a new material's number and its name+specification+unit; a changed material's name+specification+unit
// against the other materials.
QString CheckNewResEntry(const TNewResEntry &entry, TNewResMode mode, const platform::TDataSet &materials,
                         const QString &changedId = {});
// The user material dialog's checks: with the number check the number must be new; no duplicate check of name,
// specification and unit.
QString CheckNewUserResEntry(const TNewResEntry &entry, bool checkNumber, const platform::TDataSet *materials);

// The units offered: the entries of "$APPDIR\Conf\Unit.ini", separated by ";" or by line ends; without that file
// (a fresh install) the units of the building trade the program ships with.
QStringList UnitList();
// The units the library's materials are in (what clerks typed before), sorted.
QStringList UnitsInUse(TResourceTable *table);
// The special characters of the dialog's menu, in their order.
QStringList SpecialCharacters();

// The fields both material dialogs show, in their order on screen ("编号*：", "名称*：", "规格：", "单位*：" (an
// editable list of the units), "参考价：", "类别*：", "备注："), and "确定" / "取消".
class TMaterialEntryForm : public QDialog {
    Q_OBJECT
public:
    // The material table whose rows the duplicate checks look at (set by the caller).
    TResourceTable *ResourceTable = nullptr;

    TNewResEntry Entry() const;
    // More units for the unit list (those typed for other materials), each once.
    void OfferUnits(const QStringList &units);

    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtSpec = nullptr;
    QComboBox *cbUnit = nullptr;
    QLineEdit *edtPrice = nullptr;
    QLineEdit *edtCategory = nullptr;
    QPlainTextEdit *mmRemark = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    TMaterialEntryForm(const QString &objectName, QWidget *parent);
    // Name, number, unit, specification, price (plain decimal text) and remark.
    void ShowValues(const QString &resNo, const QString &name, const QString &unit, const QString &spec, double price,
                    const QString &remark);
    // Name, number, unit, specification trimmed; the price as a number (0 when it is none); the remark trimmed;
    // the category name.
    void TakeValues(TResource &material) const;
    // The reference price is a number (or empty); otherwise the box names the field and false.
    bool PriceIsNumber();
    QHBoxLayout *m_categoryRow = nullptr; // the category field, and what a dialog puts beside it
};

class TNewResForm : public TMaterialEntryForm {
    Q_OBJECT
public:
    explicit TNewResForm(QWidget *parent = nullptr);

    // Remembers the category and fills the category tree from the category rows (ID, ParentID, NODENAME).
    void LoadIndexTree(platform::TDataSet *categories, const QString &categoryId, const QString &categoryName);
    // New mode with the proposed number.
    void SetFixedResNo(const QString &resNo);
    // Edit mode for the material; its values are shown.
    void SetResource(TResource *material);
    // Shows the values of a line record (the mode stays).
    void SetResRec(const TResRec &rec);
    // The entry into the record. A changed material keeps its disabled flag; a new one is in use.
    void GetResource(TResource &material) const;
    TNewResMode Mode() const { return m_mode; }
    QString CategoryID() const { return m_categoryId; }

    void btnOKClick();
    // A click in the category tree: a category without sub-categories is taken, the drop-down closes.
    void CategoryClicked(platform::TdxTreeListNode *node);
    void InsertSpecialCharacter(const QString &character);
    // "新建类别": a new category made by MakeCategory while the dialog keeps what was typed; the category joins the
    // tree and is taken.
    void btnNewCategoryClick();

    // Makes a new category (the library's node dialog and rules): its ID and name, none when none was made.
    // Set by a caller whose user may make categories; without it "新建类别" is not offered.
    struct TMadeCategory {
        QString ID;
        QString Name;
    };
    std::function<std::optional<TMadeCategory>()> MakeCategory;

    QToolButton *btnCategory = nullptr;
    QPushButton *btnNewCategory = nullptr; // "新建类别"
    QFrame *pnlCategory = nullptr;         // the drop-down with the tree "材料类别"
    platform::TdxTreeListView *tlCategoryView = nullptr;
    platform::TdxTreeList *tlCategory = nullptr;
    QMenu *pmCharacters = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowCategories();
    TNewResMode m_mode = TNewResMode::None;
    TResource *m_material = nullptr;
    QString m_categoryId;
    QString m_categoryName;
};

class TNewUserResForm : public TMaterialEntryForm {
    Q_OBJECT
public:
    explicit TNewUserResForm(QWidget *parent = nullptr);

    // Switches the number check on and shows the number (possibly empty).
    void SetResNo(const QString &resNo);
    void SetCategoryName(const QString &name);
    void SetResource(TResource *material);
    // As the library dialog's, but the category identifier stays and the category name is the typed one.
    void GetResource(TResource &material) const;

    void btnOKClick();

private:
    bool m_checkNumber = false;
    TResource *m_material = nullptr;
};

} // namespace senvara::materials
