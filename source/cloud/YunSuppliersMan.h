#pragma once
// The cloud supplier catalogue: a company register (TCompanyMan: categories, the suppliers of a category and of
// every category below it, finding, the condition dialog, new, changed, disabled, dragged and deleted suppliers,
// the Excel import) over the cloud's tbSuppliersIndex and tbSuppliers, reached through the cloud's database
// operation that the cloud door hands over at every showing of the window. Its list shows the catalogue's
// columns, its details dialog edits them ("供应商详细信息"), and a supplier named by a stock-in document of the
// cloud's database is not deleted.
#include "basedata/organisation/CompanyMan.h"

#include <memory>

namespace senvara::cloud {

class TYunSuppliers;
class TYunSuppliersTable;

// Columns of the catalogue's list (the hidden ID follows them).
enum TYunSupplierColumn {
    ysComPanyKind = 0, // "供应商编号"
    ysComPanyType,     // "企业类型"
    ysGrade,           // "资质等级"
    ysCompanyName,     // "单位名称"
    ysConTact,         // "联系人"
    ysAge,             // "年龄"
    ysSex,             // "性别"
    ysTel,             // "公司电话"
    ysFaxNum,          // "传真号码"
    ysConTactMTel,     // "手机号码"
    ysQQ,              // "QQ号"
    ysLegalPeo,        // "法人代表"
    ysLegalTel,        // "法人电话"
    ysProvince,        // "省"
    ysCity,            // "市"
    ysFoundedDate,     // "成立日期" yyyy-mm-dd
    ysRegCapital,      // "注册资金": "0.0" above 1, empty otherwise
    ysTaxNo,           // "税务登记号"
    ysBrand,           // "品牌"
    ysMainProducts,    // "主要产品"
    ysBusinessScope,   // "经营范围"
    ysComPanyAddr,     // "单位地址"
    ysBankName,        // "开户行"
    ysBankNo,          // "银行账号"
    ysRemark,          // "备注"
    ysUserName,        // "账号"
    ysUserPwd,         // "密码": "******" when one is set, never the password
    ysAudit,           // "审核": "未审" or "通过"
};

class TYunSuppliersMan : public organisation::TCompanyMan {
    Q_OBJECT
public:
    explicit TYunSuppliersMan(organisation::TOrganisationHub *hub, QObject *parent = nullptr);
    ~TYunSuppliersMan() override;

    db::TIoDataTable *CompanyTable() const override;
    db::TIoDataTable *IndexTable() const override;
    // The suppliers that stock-in documents of the cloud's database name (TBINLIB.SUPPLIERSID).
    QStringList UsedCompanyIDs(const QStringList &ids) override;
    void FillCompanyRow(platform::TdxTreeListNode *row, organisation::TCompanyRecord *company) const override;

    // Frees both tables (the connection they were opened on goes).
    void CloseTables();

protected:
    bool EditDetails(organisation::TCompanyRecord *&company, const QString &categoryText) override;
    db::TIoDataTable *RenewIndexTable() override;
    db::TIoDataTable *RenewCompanyTable() override;

private:
    std::unique_ptr<TYunSuppliersTable> m_suppliers;
    std::unique_ptr<organisation::TSuppliersIndexTable> m_index;
};

} // namespace senvara::cloud
