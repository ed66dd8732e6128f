/*
 * Declares the form side of a direct in-out document: the header widgets, and the overrides
 * through which the base document form builds its header and grids, exchanges header values with a
 * record and runs commands. The supplier is kept in two parts, a line edit and a separate id,
 * because the manager's required fields name both SUPPLIERNAME and SUPPLIERID.
 */
#pragma once
// The direct in-out form "直进直出单": a configuration of the document form over the direct in-out manager.
#include "document/DocModuleForm.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace senvara::direct {

// Only declared here, so code that calls methods on the result of DirectManager() must include
// DirectInOutMan.h itself.
class TDirectInOutMan;

class TDirectInOutForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    explicit TDirectInOutForm(QWidget *parent = nullptr);
    QString DocNo() const override;
    QList<document::TDocCommand> Commands() const override;
    void SetManager(shell::TWorkspaceManager *manager) override;
    TDirectInOutMan *DirectManager() const;

    // The widget pointers from here on start null and are public, so code outside the class must
    // not use them before they have been assigned.
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtInLibNo = nullptr;
    QLineEdit *edtOutLibNo = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtName = nullptr;
    QDateEdit *dtpInLibDate = nullptr;
    QDateEdit *dtpCollarDate = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QPushButton *btnSupplier = nullptr;
    QLineEdit *edtMatStaff = nullptr;
    QPushButton *btnMatStaff = nullptr;
    QLineEdit *edtDepartment = nullptr;
    QPushButton *btnDepartment = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtSite = nullptr;
    QPushButton *btnSite = nullptr;
    QLineEdit *mmoRemark = nullptr;
    QComboBox *cbbInvoiceKind = nullptr;
    QString SupplierID() const { return m_supplierId; }
    void SetSupplier(const QString &id, const QString &name);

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

private:
    // 施工部位 (the header) or 使用部位 (the focused line) from the places of use the project names; then the
    // question whether every line takes it.
    void PickSite(bool intoFocusedLine);

    // Readable from outside through SupplierID(); SetSupplier takes id and name together so that
    // the two can change as one.
    QString m_supplierId;
};

} // namespace senvara::direct
