/*
 * Fits the common company register to buyers: BuyerRegister() gives TCompanyMan the texts, the
 * data kind and the list columns, while the overrides give it the two tables and the check for
 * buyers in use.
 */
#include "basedata/organisation/BuyerMan.h"

using namespace senvara::db;

namespace senvara::organisation {

namespace {

TCompanyRegisterInfo BuyerRegister()
{
    TCompanyRegisterInfo info;
    info.ModuleName = QStringLiteral("买家管理");
    info.Kind = db::TMasterData::Buyers;
    info.TreeCaption = QStringLiteral("买家分类");
    info.PickerCaption = QStringLiteral("查询买家");
    info.UsedRefusal = QStringLiteral("要删除的买家中存在已使用的，不允许删除！");
    info.PickerRefresh = false;
    info.PartyName = QStringLiteral("买家");
    // Each pair is a column caption and the table field shown under it.
    info.ListFields = {
        {QStringLiteral("单位名称"), QStringLiteral("CompanyName")},
        {QStringLiteral("所属项目"), QStringLiteral("ProNo")},
        {QStringLiteral("联系人"), QStringLiteral("ConTact")},
        {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("电话号码"), QStringLiteral("Tel")},
        {QStringLiteral("税务登记号"), QStringLiteral("TaxNo")},
        {QStringLiteral("法人代表"), QStringLiteral("LegalPeo")},
        {QStringLiteral("单位地址"), QStringLiteral("ComPanyAddr")},
        {QStringLiteral("开户行"), QStringLiteral("BankName")},
        {QStringLiteral("银行账号"), QStringLiteral("BankNo")},
        {QStringLiteral("备注"), QStringLiteral("Remark")},
    };
    return info;
}

} // namespace

TBuyerMan::TBuyerMan(TOrganisationHub *hub, QObject *parent) : TCompanyMan(hub, BuyerRegister(), parent) {}

TBuyerMan::~TBuyerMan() = default;

TIoDataTable *TBuyerMan::CompanyTable() const
{
    return m_buyers.get();
}

TIoDataTable *TBuyerMan::IndexTable() const
{
    return m_index.get();
}

QStringList TBuyerMan::UsedCompanyIDs(const QStringList &ids)
{
    return IDsUsedIn(QStringLiteral("tbSale"), QStringLiteral("BUYERID"), ids);
}

TIoDataTable *TBuyerMan::RenewIndexTable()
{
    // The old table is destroyed before its successor is made, so a pointer taken from
    // IndexTable() earlier must not be used after this call. Without a database the result is
    // null.
    m_index.reset();
    if (m_db)
        m_index = TIoTable::Create<TBuyerIndexTable>(m_db, CategoryTableCondition());
    return m_index.get();
}

TIoDataTable *TBuyerMan::RenewCompanyTable()
{
    // Pointers from CompanyTable() and BuyerTable() end here in the same way. No condition is
    // passed, so the table is not limited to one category.
    m_buyers.reset();
    if (m_db)
        m_buyers = TIoTable::Create<TBuyerTable>(m_db);
    return m_buyers.get();
}

} // namespace senvara::organisation
