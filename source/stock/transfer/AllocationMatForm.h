#pragma once
// The transfer form "材料调拨": one class for both directions, a configuration of the document form. The out form
// adds 库存列表 to the line toolbar and the batch split at save; the in form adds 确认接收 and the confirmation
// check of its list (clearing it takes the receipt back).
#include "document/DocModuleForm.h"
#include "stock/transfer/AllocationTable.h"

#include <QString>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace senvara::transfer {

class TAllocationMatMan;

class TAllocationMatForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    explicit TAllocationMatForm(TTransferDirection direction, QWidget *parent = nullptr);

    TTransferDirection Direction() const { return m_direction; }
    bool IsOutForm() const { return m_direction == TTransferDirection::Out; }
    TAllocationMatMan *TransferManager() const;
    QString DocNo() const override;
    QList<document::TDocCommand> Commands() const override;
    void SetManager(shell::TWorkspaceManager *manager) override;

    QLineEdit *edtNo = nullptr;
    QLineEdit *edtOrgNo = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QDateEdit *dtDate = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtOutProject = nullptr;
    QPushButton *btnOutProject = nullptr;
    QLineEdit *edtInProject = nullptr;
    QPushButton *btnInProject = nullptr;
    QLineEdit *edtOutLib = nullptr;
    QPushButton *btnOutLib = nullptr;
    QLineEdit *edtInLib = nullptr;
    QPushButton *btnInLib = nullptr;
    QRadioButton *rbDepot = nullptr;   // 仓库与仓库之间的调拨 (shown for older documents only)
    QRadioButton *rbProject = nullptr; // 工程与工程之间的调拨

    QString OutProjectNo() const { return m_outProNo; }
    QString InProjectNo() const { return m_inProNo; }
    // The projects as the pickers set them.
    void SetOutProject(const QString &proNo, const QString &name, const QString &libNo);
    void SetInProject(const QString &proNo, const QString &name, const QString &libNo);

protected:
    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void BuildListColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    bool ExchangeHeader(int direction, db::TIoObject *header) override;
    void ClearHeader() override;
    void SetDocNo(const QString &number) override;
    void EnableHeader(bool enabled) override;
    void StartNewDocument(const QString &number) override;
    bool CheckDocument() override;
    QList<QPair<QString, QString>> PrintVariables() override;
    bool RunCommand(const QString &id) override;
    void ShowAuditState() override;
    // A received in-document: the question whether to take the receipt back, and the command stops.
    void CheckBeforeAlter() override;

private:
    void UseProjectKind();
    void PickDepotInto(QLineEdit *edit, bool fillLines);
    void PickLineDepot();
    void ToggleConfirmed(platform::TdxTreeListNode *node);

    TTransferDirection m_direction;
    QString m_outProNo;
    QString m_inProNo;
};

} // namespace senvara::transfer
