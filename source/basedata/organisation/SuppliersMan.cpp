/*
 * Gives the company register its supplier tables and wording, and links suppliers to further
 * categories. The tables are owned here, and the base class TCompanyMan gets at them through the
 * overrides. A supplier's IndexID holds category IDs joined by ";": the first is its own category,
 * the rest are links. CopySelectedSuppliers collects supplier IDs in m_copied, LinkCopiedSuppliers
 * appends the focused category to those suppliers and empties m_copied on success, and
 * UnlinkSupplier takes one link out again.
 */
#include "basedata/organisation/SuppliersMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/RegisterValues.h"
#include "basedata/organisation/SuppliersDlg.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "toolkit/GridSetup.h"
#include "toolkit/ImportExcelDlg.h"

#include <QSet>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::organisation {

namespace {

// The list's captions and the record's properties, column by column.
struct TSupplierField {
    const char *caption;
    const char *property;
};
// Must stay in the order of TSupplierColumn: the third entry, Age, is spAge = 2. The hidden spID
// (13) comes after these 13 entries and has none here.
const TSupplierField kSupplierFields[] = {
    {"单位名称", "CompanyName"}, {"联系人", "ConTact"},       {"年龄", "Age"},         {"性别", "Sex"},
    {"电话号码", "Tel"},         {"纳税类型", "TaxKind"},     {"税务登记号", "TaxNo"}, {"税率", "TaxRate"},
    {"法人代表", "LegalPeo"},    {"单位地址", "ComPanyAddr"}, {"开户行", "BankName"},  {"银行账号", "BankNo"},
    {"备注", "Remark"},
};

TCompanyRegisterInfo SupplierRegister()
{
    TCompanyRegisterInfo info;
    info.ModuleName = QStringLiteral("供应商管理");
    info.TreeCaption = QStringLiteral("供应商分类");
    info.PickerCaption = QStringLiteral("查询供应商");
    info.UsedRefusal = QStringLiteral("要删除的供应商中存在已使用的，不允许删除！");
    info.PickerRefresh = true;
    info.PartyName = QStringLiteral("供应商");
    info.TaxFields = true;
    info.ListFields = SupplierListFields();
    info.ImportFields = info.ListFields; // the list's columns are the sheet's
    return info;
}

} // namespace

QList<TCompanyField> SupplierListFields()
{
    QList<TCompanyField> fields;
    for (const TSupplierField &f : kSupplierFields)
        fields.append({QString::fromUtf8(f.caption), QString::fromLatin1(f.property)});
    return fields;
}

void SetupSupplierCategoryTree(TdxTreeList &grid)
{
    SetupCompanyCategoryTree(grid, QStringLiteral("供应商分类"));
}

void SetupSupplierList(TdxTreeList &grid)
{
    SetupCompanyList(grid, SupplierListFields());
}

TSuppliersMan::TSuppliersMan(TOrganisationHub *hub, QObject *parent) : TCompanyMan(hub, SupplierRegister(), parent) {}

TSuppliersMan::~TSuppliersMan() = default;

// ---- tables ----------------------------------------------------------------------------------------------------

TIoDataTable *TSuppliersMan::CompanyTable() const
{
    return m_suppliers.get();
}

TIoDataTable *TSuppliersMan::IndexTable() const
{
    return m_index.get();
}

TIoDataTable *TSuppliersMan::RenewIndexTable()
{
    m_index.reset();
    if (m_db)
        m_index = TIoTable::Create<TSuppliersIndexTable>(m_db, CategoryTableCondition());
    return m_index.get();
}

// The old table is destroyed before the new one is created, so a pointer taken earlier from
// CompanyTable() or SuppliersTable() is invalid after this call. Without a database the result is
// null.
TIoDataTable *TSuppliersMan::RenewCompanyTable()
{
    m_suppliers.reset();
    if (m_db)
        m_suppliers = TIoTable::Create<TSuppliersTable>(m_db);
    return m_suppliers.get();
}

QStringList TSuppliersMan::UsedCompanyIDs(const QStringList &ids)
{
    // Stock-in documents name their supplier; other registers have no supplier column of their own yet.
    return IDsUsedIn(QStringLiteral("TBINLIB"), QStringLiteral("SUPPLIERSID"), ids);
}

QList<TSuppliers *> TSuppliersMan::SelectedSuppliers() const
{
    QList<TSuppliers *> out;
    for (TCompanyRecord *c : SelectedCompanies())
        if (auto *s = qobject_cast<TSuppliers *>(c))
            out << s;
    return out;
}

// ---- links -----------------------------------------------------------------------------------------------------

void TSuppliersMan::CopySelectedSuppliers()
{
    if (!m_list)
        return;
    for (TdxTreeListNode *row : m_list->selectedNodes()) {
        const TSuppliers *s = row->recordAs<TSuppliers>();
        if (!s)
            continue;
        // IDs are kept rather than record pointers; LinkCopiedSuppliers looks each supplier up
        // again when it needs it.
        if (m_copied.contains(s->ID))
            HintBox(QStringLiteral("已引用！"));
        else
            m_copied << s->ID;
    }
}

bool TSuppliersMan::LinkCopiedSuppliers()
{
    if (m_copied.isEmpty()) {
        HintBox(QStringLiteral("没有可引用的数据！"));
        return false;
    }
    TdxTreeListNode *node = CategoryTree() ? CategoryTree()->focusedNode() : nullptr;
    const TSuppliersIndex *c = FocusedCategory();
    if (!c) {
        HintBox(QStringLiteral("请选择一个分类再建立引用关系！"));
        return false;
    }
    if (node->hasChildren()) {
        HintBox(QStringLiteral("当前分类存在子分类，不允许建立引用关系！"));
        return false;
    }
    QList<TSuppliers *> linked;
    QStringList old;
    const int width = m_suppliers ? m_suppliers->FieldSize(QStringLiteral("INDEXID")) : 200;
    for (const QString &id : std::as_const(m_copied)) {
        auto *s = qobject_cast<TSuppliers *>(FindCompany(id));
        // Suppliers that are no longer found or already belong to the category are passed over
        // without a message.
        if (!s || s->InCategory(c->ID))
            continue;
        // The 1 is for the ";" in front of the new ID. With a width of 200, an IndexID of 180
        // characters takes an ID of 19 but not one of 20. Nothing has been changed yet, so
        // returning here needs no undo.
        if (s->IndexID.size() + 1 + c->ID.size() > width) {
            HintBox(QStringLiteral("供应商“%1”引用的分类过多，不能再建立引用关系！").arg(s->CompanyName));
            return false;
        }
        linked << s;
        old << s->IndexID;
    }
    // One failed Save makes the body return false, so the links are stored for all the suppliers
    // or for none.
    const bool stored = m_db && RunInTransaction(*m_db, [&] {
                            for (TSuppliers *s : std::as_const(linked)) {
                                // Appended at the end, because the first ID must remain the
                                // supplier's own category.
                                s->IndexID += QLatin1Char(';') + c->ID;
                                if (!s->Save())
                                    return false;
                            }
                            return true;
                        });
    // The transaction covers the database, not the objects in memory, so each IndexID is put back
    // from old, which runs parallel to linked. m_copied is kept for another try.
    if (!stored) {
        for (int i = 0; i < linked.size(); ++i)
            linked[i]->IndexID = old[i];
        HintBox(QStringLiteral("建立失败！"));
        return false;
    }
    if (m_list)
        for (TSuppliers *s : std::as_const(linked))
            FillSupplierRow(m_list->add(), s);
    m_copied.clear();
    HintBox(QStringLiteral("建立成功！"));
    return true;
}

bool TSuppliersMan::UnlinkSupplier()
{
    TdxTreeListNode *row = m_list ? m_list->focusedNode() : nullptr;
    TSuppliers *s = row ? row->recordAs<TSuppliers>() : nullptr;
    if (!s) {
        HintBox(QStringLiteral("请选中一行再操作！"));
        return false;
    }
    QStringList ids = s->CategoryIDs();
    if (ids.size() < 2) {
        HintBox(QStringLiteral("不存在引用关系，操作无效！"));
        return false;
    }
    const TSuppliersIndex *c = FocusedCategory();
    if (!c) {
        HintBox(QStringLiteral("请选择一个分类再操作！"));
        return false;
    }
    if (ids.first().compare(c->ID, Qt::CaseInsensitive) == 0) {
        HintBox(QStringLiteral("当前分类是该供应商的所属分类，不能解除引用！"));
        return false;
    }
    const QString first = ids.takeFirst();
    QStringList kept{first};
    for (const QString &id : std::as_const(ids))
        if (id.compare(c->ID, Qt::CaseInsensitive) != 0)
            kept << id;
    // The first ID was taken out of ids, hence the + 1: equal sizes mean that the loop dropped
    // nothing. For "A;B;C" with B focused, kept is A and C, 2 against 3, and the link goes; with D
    // focused it is 3 against 3.
    if (kept.size() == ids.size() + 1) {
        HintBox(QStringLiteral("不存在引用关系，操作无效！"));
        return false;
    }
    const QString old = s->IndexID;
    s->IndexID = kept.join(QLatin1Char(';'));
    if (!s->Save()) {
        s->IndexID = old;
        return false;
    }
    // The row goes only after the save has succeeded, so a failure leaves list and record as they
    // were.
    m_list->deleteNode(row);
    HintBox(QStringLiteral("解除成功！"));
    return true;
}

} // namespace senvara::organisation
