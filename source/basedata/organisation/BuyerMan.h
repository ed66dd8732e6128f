#pragma once
// Buyers: the customers of material sales, filed in a category tree and kept in "买家管理" (the company
// register's common window). The sales documents pick them through the buyer picker ("查询买家"); a buyer's
// project (所属项目) is where the sales import looks for documents to sell.
#include "basedata/organisation/CompanyMan.h"

#include <memory>

namespace senvara::organisation {

class TBuyerMan : public TCompanyMan {
    Q_OBJECT
public:
    explicit TBuyerMan(TOrganisationHub *hub, QObject *parent = nullptr);
    ~TBuyerMan() override;

    // The buyer table (every buyer) and the category table (" 1=1 ORDER BY SEQ"); created when missing.
    bool OpenBuyerTable() { return OpenCompanyTable(); }
    db::TIoDataTable *CompanyTable() const override;
    db::TIoDataTable *IndexTable() const override;
    TBuyerTable *BuyerTable() const { return m_buyers.get(); }
    // The buyers that a sale or sales return names (tbSale.BUYERID): they are not deleted.
    QStringList UsedCompanyIDs(const QStringList &ids) override;

protected:
    db::TIoDataTable *RenewIndexTable() override;
    db::TIoDataTable *RenewCompanyTable() override;

private:
    std::unique_ptr<TBuyerTable> m_buyers;
    std::unique_ptr<TBuyerIndexTable> m_index;
};

} // namespace senvara::organisation
