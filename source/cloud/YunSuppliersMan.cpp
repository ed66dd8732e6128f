/*
 * Adapts the general company register to the cloud supplier catalogue. CatalogueRegister gives the
 * base its captions, messages and field lists, while the overrides supply the tables, the row
 * texts and the edit dialog. The manager holds the category and supplier tables; the Renew methods
 * replace them and CloseTables releases them, so table pointers obtained earlier must not be used
 * after either. EditDetails hands a record to EditCloudSupplier, which asks this manager for the
 * company table.
 */
#include "cloud/YunSuppliersMan.h"

#include "cloud/YunNewSuppliersForm.h"
#include "cloud/YunSuppliers.h"
#include "platform/grid/TreeList.h"

using namespace senvara::db;
using namespace senvara::organisation;
using namespace senvara::platform;

namespace senvara::cloud {

namespace {

// Pairs a caption with the name of a record property. Captions are Chinese and read as UTF-8;
// property names are plain ASCII, so Latin-1 is enough, and they must match the record's column
// names.
QList<TCompanyField> Fields(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<TCompanyField> fields;
    for (const auto &[caption, property] : list)
        fields.append({QString::fromUtf8(caption), QString::fromLatin1(property)});
    return fields;
}

TCompanyRegisterInfo CatalogueRegister()
{
    TCompanyRegisterInfo info;
    info.ModuleName = QStringLiteral("供应商管理");
    info.TreeCaption = QStringLiteral("供应商分类");
    info.PickerCaption = QStringLiteral("查询供应商");
    info.UsedRefusal = QStringLiteral("要删除的供应商中存在已使用的，不允许删除！");
    info.PartyName = QStringLiteral("供应商");
    info.ListFields = Fields({{"供应商编号", "ComPanyKind"},
                              {"企业类型", "ComPanyType"},
                              {"资质等级", "Grade"},
                              {"单位名称", "CompanyName"},
                              {"联系人", "ConTact"},
                              {"年龄", "Age"},
                              {"性别", "Sex"},
                              {"公司电话", "Tel"},
                              {"传真号码", "FaxNum"},
                              {"手机号码", "ConTactMTel"},
                              {"QQ号", "QQ"},
                              {"法人代表", "LegalPeo"},
                              {"法人电话", "LegalTel"},
                              {"省", "Province"},
                              {"市", "City"},
                              {"成立日期", "FoundedDate"},
                              {"注册资金", "RegCapital"},
                              {"税务登记号", "TaxNo"},
                              {"品牌", "Brand"},
                              {"主要产品", "MainProducts"},
                              {"经营范围", "BusinessScope"},
                              {"单位地址", "ComPanyAddr"},
                              {"开户行", "BankName"},
                              {"银行账号", "BankNo"},
                              {"备注", "Remark"},
                              {"账号", "UserName"},
                              {"密码", "UserPwd"},
                              {"审核", "Audit"}});
    // Narrower than ListFields: account, password and audit state, among others, are left out.
    info.ImportFields = Fields({{"单位名称", "CompanyName"},
                                {"联系人", "ConTact"},
                                {"年龄", "Age"},
                                {"性别", "Sex"},
                                {"电话号码", "Tel"},
                                {"税务登记号", "TaxNo"},
                                {"法人代表", "LegalPeo"},
                                {"单位地址", "ComPanyAddr"},
                                {"开户行", "BankName"},
                                {"银行账号", "BankNo"},
                                {"备注", "Remark"}});
    return info;
}

} // namespace

TYunSuppliersMan::TYunSuppliersMan(TOrganisationHub *hub, QObject *parent)
    : TCompanyMan(hub, CatalogueRegister(), parent)
{}

TYunSuppliersMan::~TYunSuppliersMan() = default;

TIoDataTable *TYunSuppliersMan::CompanyTable() const
{
    return m_suppliers.get();
}

TIoDataTable *TYunSuppliersMan::IndexTable() const
{
    return m_index.get();
}

TIoDataTable *TYunSuppliersMan::RenewIndexTable()
{
    // Released before the new one is made, so without a database the result is null and not the
    // former table.
    m_index.reset();
    if (m_db)
        m_index = TIoTable::Create<TSuppliersIndexTable>(m_db, CategoryTableCondition());
    return m_index.get();
}

TIoDataTable *TYunSuppliersMan::RenewCompanyTable()
{
    // Same pattern as RenewIndexTable, but created without a condition.
    m_suppliers.reset();
    if (m_db)
        m_suppliers = TIoTable::Create<TYunSuppliersTable>(m_db);
    return m_suppliers.get();
}

void TYunSuppliersMan::CloseTables()
{
    // The order matters: the nodes go first, then Categories() lets go of its table, and only then
    // are the tables released, so neither the lists nor the categories are left referring to
    // records that are gone. Either list may be absent.
    if (CategoryTree())
        CategoryTree()->clearNodes();
    if (CompanyList())
        CompanyList()->clearNodes();
    Categories().SetTable(nullptr);
    m_index.reset();
    m_suppliers.reset();
}

QStringList TYunSuppliersMan::UsedCompanyIDs(const QStringList &ids)
{
    // A supplier counts as used when its ID appears in SUPPLIERSID of TBINLIB.
    return IDsUsedIn(QStringLiteral("TBINLIB"), QStringLiteral("SUPPLIERSID"), ids);
}

void TYunSuppliersMan::FillCompanyRow(TdxTreeListNode *row, TCompanyRecord *company) const
{
    // The base fills the row first and the cells below are then overwritten with catalogue
    // formats. A record of another type keeps the base's texts.
    TCompanyMan::FillCompanyRow(row, company);
    const auto *s = qobject_cast<const TYunSuppliers *>(company);
    if (!row || !s)
        return;
    row->setValue(ysFoundedDate,
                  s->FoundedDate.isValid() ? s->FoundedDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    // One decimal, so 500 shows as "500.0"; a capital of 0 leaves the cell empty.
    row->setValue(ysRegCapital, s->RegCapital > 1 ? QString::number(s->RegCapital, 'f', 1) : QString());
    // The fixed six asterisks say only that a password is set; neither the hash nor a length
    // reaches the list.
    row->setValue(ysUserPwd, s->UserPwd.isEmpty() ? QString() : QStringLiteral("******"));
    row->setValue(ysAudit, s->Audit == 0 ? QStringLiteral("通过") : QStringLiteral("未审"));
}

bool TYunSuppliersMan::EditDetails(TCompanyRecord *&company, const QString &categoryText)
{
    // EditCloudSupplier needs a reference to a TYunSuppliers pointer, hence the separate variable.
    // A record of another type is refused, because its null cast would be taken for a request to
    // create a new supplier.
    auto *supplier = qobject_cast<TYunSuppliers *>(company);
    if (company && !supplier)
        return false;
    const bool ok = EditCloudSupplier(this, supplier, categoryText);
    // Hands a newly made record back to the caller. After a cancel this writes back the pointer
    // that came in, null included.
    company = supplier;
    return ok;
}

} // namespace senvara::cloud
