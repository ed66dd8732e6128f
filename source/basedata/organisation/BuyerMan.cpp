#include "basedata/organisation/BuyerMan.h"

using namespace senvara::db;

namespace senvara::organisation {

namespace {

TCompanyRegisterInfo BuyerRegister()
{
    TCompanyRegisterInfo info;
    info.ModuleName = QStringLiteral("买家管理");
    info.TreeCaption = QStringLiteral("买家分类");
    info.PickerCaption = QStringLiteral("查询买家");
    info.UsedRefusal = QStringLiteral("要删除的买家中存在已使用的，不允许删除！");
    info.PickerRefresh = false;
    info.PartyName = QStringLiteral("买家");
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

bool TBuyerMan::OpenIndexTable()
{
    m_index.reset();
    if (!m_db)
        return false;
    m_index = TIoTable::Create<TBuyerIndexTable>(m_db, CategoryTableCondition());
    return m_index->Open();
}

bool TBuyerMan::OpenCompanyTable()
{
    m_buyers.reset();
    if (!m_db)
        return false;
    m_buyers = TIoTable::Create<TBuyerTable>(m_db);
    return m_buyers->Open();
}

} // namespace senvara::organisation
