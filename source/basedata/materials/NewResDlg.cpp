/*
 * Runs two dialogs that enter or change one material: they show values, check the entry when OK is
 * pressed, and copy it into a record the caller supplies. The shared base builds the fields and
 * does the trimming and number parsing; each dialog wires its own OK button to its own checks. The
 * library dialog works by mode, so a caller first loads the category tree and then sets either a
 * proposed number or an existing material; with neither, OK does nothing. Duplicate checks walk
 * the rows of the dataset behind ResourceTable. After the dialog is accepted, the caller collects
 * the result with GetResource.
 */
#include "basedata/materials/NewResDlg.h"

#include "basedata/materials/ResourceTable.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/FieldLimits.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::materials {

// ---- checks -----------------------------------------------------------------------------------------------------

namespace {

// A column index below zero, meaning the dataset lacks that column, reads as an empty text instead
// of reaching Fields.
QString CellText(const TDataSet &ds, int col)
{
    return col < 0 ? QString() : ds.Fields(col).AsString();
}

// Walks the rows of the material dataset (its cursor is put back) and asks match of each; true at the first hit.
bool AnyRow(const TDataSet &constDs, const std::function<bool(const TDataSet &)> &match)
{
    // Walking moves the dataset's cursor, which a const reference does not allow; the cast is
    // tolerable because the bookmark below puts the cursor back before returning.
    auto &ds = const_cast<TDataSet &>(constDs);
    if (!ds.Active() || ds.IsEmpty())
        return false;
    const TBookmark here = ds.GetBookmark();
    bool found = false;
    // Next still runs after a hit, before found ends the loop, so the cursor then stands one row
    // past the match; callers learn that a match exists, not where.
    for (ds.First(); !ds.Eof() && !found; ds.Next())
        found = match(ds);
    if (here != kNoBookmark)
        ds.GotoBookmark(here);
    return found;
}

// The number must arrive trimmed, since stored cells are compared as they are. A dataset without a
// RESNO column counts as having no duplicates.
bool NumberTaken(const TDataSet &ds, const QString &resNo)
{
    const int cNo = ds.FindField(QStringLiteral("RESNO"));
    return cNo >= 0 && AnyRow(ds, [&](const TDataSet &d) { return CellText(d, cNo) == resNo; });
}

// The typed texts are trimmed, the stored ones compared as they stand: typed " 水泥 " matches a
// stored "水泥". Two blank specifications count as equal, so the same name and unit without a
// specification also clash. An empty exceptId exempts no row; otherwise the row with that ID is
// skipped, so a changed material does not collide with itself.
bool NameSpecUnitTaken(const TDataSet &ds, const TNewResEntry &e, const QString &exceptId)
{
    const int cId = ds.FindField(QStringLiteral("ID"));
    const int cName = ds.FindField(QStringLiteral("NAME"));
    const int cSpec = ds.FindField(QStringLiteral("SPEC"));
    const int cUnt = ds.FindField(QStringLiteral("UNT"));
    const QString name = e.Name.trimmed(), spec = e.Spec.trimmed(), unit = e.Unit.trimmed();
    return AnyRow(ds, [&](const TDataSet &d) {
        return CellText(d, cName) == name && CellText(d, cSpec) == spec && CellText(d, cUnt) == unit &&
               (exceptId.isEmpty() || CellText(d, cId) != exceptId);
    });
}

// The checks both dialogs share, in their order.
QString CheckFilled(const TNewResEntry &e)
{
    // The specification is not demanded here, although it takes part in the duplicate comparison.
    if (e.Category.trimmed().isEmpty())
        return QStringLiteral("请输入类别名称！");
    if (e.ResNo.trimmed().isEmpty())
        return QStringLiteral("请输入材料编号！");
    if (e.Name.trimmed().isEmpty())
        return QStringLiteral("请输入材料名称！");
    if (e.Unit.trimmed().isEmpty())
        return QStringLiteral("请选择单位！");
    return {};
}

} // namespace

QString CheckNewResEntry(const TNewResEntry &e, TNewResMode mode, const TDataSet &materials, const QString &changedId)
{
    // Asked ahead of CheckFilled so that a missing number is reported before a missing category;
    // the user material dialog reports them the other way round.
    if (e.ResNo.trimmed().isEmpty())
        return QStringLiteral("请输入材料编号！");
    if (QString filled = CheckFilled(e); !filled.isEmpty())
        return filled;
    // Mode None falls through both branches and gets no duplicate check; the dialog's OK handler
    // turns that mode away before calling here.
    if (mode == TNewResMode::New) {
        if (NumberTaken(materials, e.ResNo.trimmed()))
            return QStringLiteral("材料编号重复，请修改！");
        if (NameSpecUnitTaken(materials, e, {}))
            return QStringLiteral("存在名称、规格、单位都相同的材料，请修改！");
    } else if (mode == TNewResMode::Edit) {
        if (NameSpecUnitTaken(materials, e, changedId))
            return QStringLiteral("存在名称、规格、单位都相同的材料，请修改！");
    }
    return {};
}

// The duplicate number is looked for first, so it is reported even while the name or unit is still
// blank. An empty number skips that search and is caught by CheckFilled. A null dataset drops the
// duplicate check but keeps the required fields.
QString CheckNewUserResEntry(const TNewResEntry &e, bool checkNumber, const TDataSet *materials)
{
    if (checkNumber && materials && !e.ResNo.trimmed().isEmpty() && NumberTaken(*materials, e.ResNo.trimmed()))
        return QStringLiteral("材料编号重复，请修改！");
    return CheckFilled(e);
}

QStringList UnitList()
{
    QStringList units;
    // A run of separators counts as one, blank entries are dropped and repeats keep their first
    // place: "吨;米\r\n吨; " gives 吨, 米.
    for (const QString &u : toolkit::ReadUnitList().split(QRegularExpression(QStringLiteral("[;\r\n]+"))))
        if (!u.trimmed().isEmpty() && !units.contains(u.trimmed()))
            units << u.trimmed();
    // The built-in list also steps in when the text read holds nothing but separators and blanks,
    // so the result is never empty.
    if (units.isEmpty())
        for (const char *u :
             {"吨", "千克", "公斤", "米", "平方米", "立方米", "根", "块", "张", "个", "套", "件", "台", "组",
              "卷", "桶",   "袋",   "箱", "包",     "支",     "把", "只", "条", "樘", "付", "盒", "升", "延米"})
            units << QString::fromUtf8(u);
    return units;
}

QStringList UnitsInUse(TResourceTable *table)
{
    QStringList units;
    if (!table)
        return units;
    // The set answers whether a unit was already met without searching the growing list for each
    // material.
    QSet<QString> seen;
    for (db::TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o)) {
            const QString unit = m->Unt.trimmed();
            if (!unit.isEmpty() && !seen.contains(unit)) {
                seen.insert(unit);
                units << unit;
            }
        }
    // QStringList sorts by character code, so Chinese units do not come out in pronunciation
    // order.
    units.sort();
    return units;
}

void TMaterialEntryForm::OfferUnits(const QStringList &units)
{
    // Adding the first item to an empty combo box selects it and would overwrite the edit text, so
    // the text shown is kept and written back at the end.
    const QString shown = cbUnit->currentText();
    for (const QString &unit : units)
        if (!unit.trimmed().isEmpty() && cbUnit->findText(unit.trimmed()) < 0)
            cbUnit->addItem(unit.trimmed());
    cbUnit->setEditText(shown);
}

// Each text serves both as menu label and as what gets inserted, so altering a label alters the
// data entered. The menu keeps this order.
QStringList SpecialCharacters()
{
    return {QStringLiteral("㎎"), QStringLiteral("㎏"), QStringLiteral("㎜"), QStringLiteral("㎝"),
            QStringLiteral("㎞"), QStringLiteral("㎡"), QStringLiteral("㏄"), QStringLiteral("㏎"),
            QStringLiteral("θ"),  QStringLiteral("Φ"),  QStringLiteral("φ"),  QStringLiteral("Ω"),
            QStringLiteral("℃ "), QStringLiteral("℉"),  QStringLiteral("μ"),  QStringLiteral("○"),
            QStringLiteral("¤"),  QStringLiteral("㏕"), QStringLiteral("Ⅰ"),  QStringLiteral("Ⅱ"),
            QStringLiteral("Ⅲ"),  QStringLiteral("Ⅳ"),  QStringLiteral("×")};
}

// ---- the fields both dialogs have -------------------------------------------------------------------------------

TMaterialEntryForm::TMaterialEntryForm(const QString &objectName, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("材料信息"));
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtResNo = new QLineEdit(this);
    SelectContentOnEntry(edtResNo); // the proposed number is replaced by what is typed
    edtName = new QLineEdit(this);
    edtSpec = new QLineEdit(this);
    cbUnit = new QComboBox(this);
    cbUnit->setEditable(true);
    cbUnit->addItems(UnitList());
    // Filling the list selects its first unit; clearing that makes the user choose one, and lets
    // the check for a missing unit do its work.
    cbUnit->setCurrentIndex(-1);
    edtPrice = new QLineEdit(this);
    MakeNumberField(edtPrice, -1e12, 1e12, 10);
    edtCategory = new QLineEdit(this);
    // Kept as a member so that the library dialog can append its buttons beside the category field
    // after this constructor has run.
    m_categoryRow = new QHBoxLayout;
    m_categoryRow->addWidget(edtCategory, 1);
    mmRemark = new QPlainTextEdit(this);
    mmRemark->setFixedHeight(64);
    // Each name must match a property of TResource, because the limits are looked up through its
    // meta-object; rename both together.
    toolkit::LimitToColumns(TResource::staticMetaObject, {{edtResNo, QStringLiteral("ResNo")},
                                                          {edtName, QStringLiteral("Name")},
                                                          {edtSpec, QStringLiteral("Spec")},
                                                          {cbUnit, QStringLiteral("Unt")},
                                                          {edtCategory, QStringLiteral("ResType")},
                                                          {mmRemark, QStringLiteral("Remark")}});
    form->addRow(QStringLiteral("编号*："), edtResNo);
    form->addRow(QStringLiteral("名称*："), edtName);
    form->addRow(QStringLiteral("规格："), edtSpec);
    form->addRow(QStringLiteral("单位*："), cbUnit);
    form->addRow(QStringLiteral("参考价："), edtPrice);
    form->addRow(QStringLiteral("类别*："), m_categoryRow);
    form->addRow(QStringLiteral("备注："), mmRemark);
    layout->addLayout(form);
    // This call fills btnOK and btnCancel, so it has to come before any connect on them. Cancel is
    // wired here; OK is left to the derived dialogs, whose checks differ.
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 340);
}

TNewResEntry TMaterialEntryForm::Entry() const
{
    // The order must follow the members of TNewResEntry. All five are texts, so swapping two would
    // still compile.
    return {edtResNo->text(), edtName->text(), edtSpec->text(), cbUnit->currentText(), edtCategory->text()};
}

// Unit comes before specification in the parameters, and a swap would go unnoticed by the
// compiler. The category is not touched: each dialog fills that field itself.
void TMaterialEntryForm::ShowValues(const QString &resNo, const QString &name, const QString &unit, const QString &spec,
                                    double price, const QString &remark)
{
    edtName->setText(name);
    edtResNo->setText(resNo);
    cbUnit->setEditText(unit);
    edtSpec->setText(spec);
    // Fifteen significant digits keep binary rounding noise out of the field: 0.1 shows as "0.1",
    // where seventeen digits would show 0.10000000000000001.
    edtPrice->setText(QString::number(price, 'g', 15)); // plain decimal text
    mmRemark->setPlainText(remark);
}

// The number read is dropped; this is a gate before accept, and TakeValues parses the text again.
bool TMaterialEntryForm::PriceIsNumber()
{
    double price = 0;
    return ReadNumberField(edtPrice, QStringLiteral("参考价"), price);
}

// ID, ResIndexID and Disable are left as they are in the record; the GetResource methods or the
// caller deal with them.
void TMaterialEntryForm::TakeValues(TResource &m) const
{
    m.Name = edtName->text().trimmed();
    m.ResNo = edtResNo->text().trimmed();
    m.Unt = cbUnit->currentText().trimmed();
    m.Spec = edtSpec->text().trimmed();
    bool ok = false;
    // An empty price field fails the conversion and is stored as 0.
    const double price = edtPrice->text().trimmed().toDouble(&ok);
    m.Price = ok ? price : 0;
    m.Remark = mmRemark->toPlainText().trimmed();
    m.ResType = edtCategory->text().trimmed();
}

// ---- the library dialog -----------------------------------------------------------------------------------------

TNewResForm::TNewResForm(QWidget *parent) : TMaterialEntryForm(QStringLiteral("NewResForm"), parent)
{
    btnCategory = new QToolButton(this);
    btnCategory->setObjectName(QStringLiteral("btnCategory"));
    btnCategory->setArrowType(Qt::DownArrow);
    m_categoryRow->addWidget(btnCategory);
    // a library without the category wanted (a new site has none): one is made here, what was typed stays
    btnNewCategory = new QPushButton(QStringLiteral("新建类别"), this);
    btnNewCategory->setObjectName(QStringLiteral("btnNewCategory"));
    // Push buttons in a QDialog are auto-default, so Enter could otherwise trigger this one
    // instead of OK.
    btnNewCategory->setAutoDefault(false);
    // Hidden until showEvent, because the caller assigns MakeCategory after construction.
    btnNewCategory->setVisible(false);
    m_categoryRow->addWidget(btnNewCategory);
    // the category is chosen in the tree, not typed: a click or a key in the field opens the tree
    MakePickerField(edtCategory, btnCategory, QStringLiteral("点右边的箭头选择材料类别"));

    // The drop-down of the category field: the tree "材料类别".
    pnlCategory = new QFrame(this, Qt::Popup);
    // As a Qt::Popup the frame is a window of its own and closes when the user clicks outside it.
    pnlCategory->setFrameShape(QFrame::Box);
    auto *pl = new QVBoxLayout(pnlCategory);
    pl->setContentsMargins(1, 1, 1, 1);
    tlCategoryView = new TdxTreeListView(pnlCategory);
    tlCategoryView->setObjectName(QStringLiteral("tlCategory"));
    tlCategory = tlCategoryView->grid();
    tlCategory->setOption(aoEditing, false);
    // Sorting stays off so that the categories keep the order of their dataset.
    tlCategory->setOption(aoAutoSort, false);
    // The column order is a contract: name is column 0 and the hidden ID column 1, as setValues
    // writes them and CategoryClicked reads them.
    tlCategory->addColumn(QStringLiteral("材料类别"), TdxColumnKind::Text, QStringLiteral("NAME"))->setWidth(240);
    tlCategory->addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("ID"))->setVisible(false);
    pl->addWidget(tlCategoryView);
    pnlCategory->resize(300, 320);

    pmCharacters = new QMenu(this);
    for (const QString &c : SpecialCharacters())
        pmCharacters->addAction(c);
    // The last menu entry is blank; InsertSpecialCharacter ignores an empty text, so choosing it
    // changes nothing.
    pmCharacters->addAction(QString());
    connect(pmCharacters, &QMenu::triggered, this, [this](QAction *a) { InsertSpecialCharacter(a->text()); });
    // Every field offers the characters on its context menu.
    for (QWidget *w :
         std::initializer_list<QWidget *>{edtResNo, edtName, edtSpec, cbUnit->lineEdit(), edtPrice, mmRemark}) {
        // This replaces the standard context menu of the field. For the unit the inner line edit
        // is used, since that is the widget under the mouse in an editable combo box.
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &p) { pmCharacters->popup(w->mapToGlobal(p)); });
    }

    connect(btnCategory, &QToolButton::clicked, this, [this] { ShowCategories(); });
    tlCategory->OnClick = [this](TdxTreeList *grid) {
        GuardUi([this, grid] { CategoryClicked(grid->focusedNode()); });
    };
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnNewCategory, &QPushButton::clicked, this, Guarded([this] { btnNewCategoryClick(); }));
}

// When no category is made, the one chosen before stays. Otherwise identifier, name and field text
// are set together, so GetResource writes a matching pair.
void TNewResForm::btnNewCategoryClick()
{
    if (!MakeCategory)
        return;
    const std::optional<TMadeCategory> made = MakeCategory();
    if (!made)
        return;
    // The node goes to the top level of the tree, since the result carries no parent.
    TdxTreeListNode *node = tlCategory->add();
    node->setValues({made->Name, made->ID});
    tlCategory->setFocusedNode(node);
    m_categoryId = made->ID;
    m_categoryName = made->Name;
    edtCategory->setText(m_categoryName);
}

void TNewResForm::LoadIndexTree(TDataSet *categories, const QString &categoryId, const QString &categoryName)
{
    // Remembered even when there is no dataset; the name reaches the field when the dialog is
    // shown.
    m_categoryId = categoryId;
    m_categoryName = categoryName;
    if (!categories)
        return;
    tlCategory->beginUpdate();
    tlCategory->clearNodes();
    // The rows by parent, in the dataset's order; the tree is built from the top ("-1") down, each row once.
    const int cId = categories->FindField(QStringLiteral("ID"));
    const int cParent = categories->FindField(QStringLiteral("PARENTID"));
    const int cName = categories->FindField(QStringLiteral("NODENAME"));
    QMultiHash<QString, QPair<QString, QString>> children; // parent -> (id, name), reversed order
    QList<QPair<QString, QPair<QString, QString>>> rows;
    if (cId >= 0 && cParent >= 0 && categories->Active()) {
        // The rows are copied out first because the recursion below rescans them at each level,
        // which a single dataset cursor could not serve. The cursor is put back afterwards.
        const TBookmark here = categories->GetBookmark();
        for (categories->First(); !categories->Eof(); categories->Next())
            rows << qMakePair(categories->Fields(cParent).AsString(),
                              qMakePair(categories->Fields(cId).AsString(),
                                        cName >= 0 ? categories->Fields(cName).AsString() : QString()));
        if (here != kNoBookmark)
            categories->GotoBookmark(here);
    }
    // Identifiers already in the tree. A repeated ID is placed once, and a row naming itself as
    // parent cannot make the recursion endless.
    QSet<QString> placed;
    // Adds the rows under one parent, descending into each before its next sibling. With A under
    // "-1" and B and C under A, the first call adds A, then the call for A adds B and C. Rows
    // whose chain of parents does not lead up to "-1" do not appear.
    std::function<void(const QString &, TdxTreeListNode *)> fill = [&](const QString &parent, TdxTreeListNode *node) {
        for (const auto &row : std::as_const(rows)) {
            if (row.first != parent || placed.contains(row.second.first))
                continue;
            placed.insert(row.second.first);
            TdxTreeListNode *n = node ? node->addChild() : tlCategory->add();
            n->setValues({row.second.second, row.second.first});
            fill(row.second.first, n);
        }
    };
    fill(QStringLiteral("-1"), nullptr);
    tlCategory->endUpdate();
}

void TNewResForm::ShowCategories()
{
    // A popup is placed in screen coordinates, hence the mapping from the field's lower left
    // corner.
    pnlCategory->move(edtCategory->mapToGlobal(QPoint(0, edtCategory->height())));
    // As wide as field and arrow together but at least 260: 200 + 20 gives 260, 300 + 20 gives
    // 320.
    pnlCategory->resize(std::max(edtCategory->width() + btnCategory->width(), 260), 320);
    pnlCategory->show();
}

void TNewResForm::CategoryClicked(TdxTreeListNode *n)
{
    // A category with sub-categories is not taken and the drop-down stays open, so the user can go
    // on to a leaf.
    if (!n || n->hasChildren())
        return;
    m_categoryId = n->text(1);
    m_categoryName = n->text(0);
    edtCategory->setText(m_categoryName);
    pnlCategory->hide();
}

void TNewResForm::SetFixedResNo(const QString &resNo)
{
    m_mode = TNewResMode::New;
    // Dropping the material matters: otherwise its ID and disabled flag would carry over into the
    // new entry.
    m_material = nullptr;
    edtResNo->setText(resNo);
}

void TNewResForm::SetResource(TResource *material)
{
    if (!material)
        return;
    m_mode = TNewResMode::Edit;
    // The pointer is borrowed, and both the OK check and GetResource read it again, so the
    // material must outlive them. Its category is not read here; LoadIndexTree supplies it.
    m_material = material;
    ShowValues(material->ResNo, material->Name, material->Unt, material->Spec, material->Price, material->Remark);
}

// This overwrites the number field too, so a proposed number survives only if SetFixedResNo is
// called afterwards. That call or SetResource is needed anyway for OK to work.
void TNewResForm::SetResRec(const TResRec &rec)
{
    ShowValues(rec.ResNo, rec.Name, rec.Unt, rec.Spec, rec.Price, rec.Remark);
}

void TNewResForm::GetResource(TResource &m) const
{
    // The identifier comes from the chosen node, while TakeValues takes the category name from the
    // field, which is filled only once the dialog has been shown.
    m.ResIndexID = m_categoryId;
    TakeValues(m);
    // Changing a material never puts a disabled one back into use.
    m.Disable = m_mode == TNewResMode::Edit && m_material ? m_material->Disable : 0;
}

void TNewResForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and need no refilling. Waiting for the real show lets the caller load the tree and
    // set MakeCategory in either order.
    if (!event->spontaneous()) {
        edtCategory->setText(m_categoryName);
        btnNewCategory->setVisible(bool(MakeCategory));
    }
}

void TNewResForm::btnOKClick()
{
    // Without the material table, or neither new nor changing a material, nothing can be checked: the dialog
    // stays open.
    TDataSet *materials = ResourceTable ? ResourceTable->DataSet() : nullptr;
    if (!materials || m_mode == TNewResMode::None)
        return;
    // For a new material the ID passed is empty, so no row is exempt from the duplicate search.
    const QString failed = CheckNewResEntry(Entry(), m_mode, *materials, m_material ? m_material->ID : QString());
    if (!failed.isEmpty()) {
        HintBox(failed);
        return;
    }
    if (!PriceIsNumber())
        return;
    accept();
}

void TNewResForm::InsertSpecialCharacter(const QString &character)
{
    if (character.isEmpty())
        return;
    // The character also replaces the clipboard's content, so it can be pasted when the focused
    // widget is neither kind of text field handled below.
    QApplication::clipboard()->setText(character);
    QWidget *w = QApplication::focusWidget();
    // Both kinds of field insert at the cursor and replace selected text.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->insert(character);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
        text->insertPlainText(character);
}

// ---- the user material dialog -----------------------------------------------------------------------------------

TNewUserResForm::TNewUserResForm(QWidget *parent) : TMaterialEntryForm(QStringLiteral("NewUserResForm"), parent)
{
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
}

void TNewUserResForm::SetResNo(const QString &resNo)
{
    // Without this call the number is not compared with existing ones. The check exempts no row,
    // so passing a listed material's own number would have it refused as a duplicate.
    m_checkNumber = true;
    edtResNo->setText(resNo);
}

void TNewUserResForm::SetCategoryName(const QString &name)
{
    edtCategory->setText(name);
}

void TNewUserResForm::SetResource(TResource *material)
{
    if (!material)
        return;
    m_material = material;
    ShowValues(material->ResNo, material->Name, material->Unt, material->Spec, material->Price, material->Remark);
    // ShowValues leaves the category alone, so the name is set here directly; this dialog has no
    // tree and works with the text itself.
    edtCategory->setText(material->ResType);
}

void TNewUserResForm::GetResource(TResource &m) const
{
    TakeValues(m);
    // The flag is taken from the material being changed, because the record passed in may be a
    // fresh one; without a material it becomes 0.
    m.Disable = m_material ? m_material->Disable : 0;
}

// Unlike the library dialog, this one can be accepted without a material table: the number
// comparison is skipped, while required fields and price are still checked.
void TNewUserResForm::btnOKClick()
{
    const QString failed =
        CheckNewUserResEntry(Entry(), m_checkNumber, ResourceTable ? ResourceTable->DataSet() : nullptr);
    if (!failed.isEmpty()) {
        HintBox(failed);
        return;
    }
    if (!PriceIsNumber())
        return;
    accept();
}

} // namespace senvara::materials
