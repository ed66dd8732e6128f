#pragma once
// The lease document forms: the document form of the core over the lease managers, one class configured by its
// module (lease in "材料租入单", lease-in return "材料租入归还单", lease out "材料租出单", lease-out return
// "材料租出归还单"). The header names the lessor or lessee (picked from the suppliers, or typed), the handler, the
// lease and return dates and how days are counted ("计算方式"); a lease-in and a lease-out keep a deposit, the
// returns show what was paid or received. The lines carry days, quantity, rent and amount, the repair fee and the
// unit value of the material; a lease-in return shows what is repaired and compensated in bands of their own. A
// lease-in and a lease-in return keep other fees on a second page " 其他费用". The returns import their lines from
// the lease documents through the lease picker ("导入租入单", "导入租出单").
//
// Changing the dates or the calculation kind counts every line's days again (a lease-out return counts them when
// its lines are imported only). Every rule of the lines is the manager's save; the form checks its own header fields
// and asks the questions.
//
// Prints: A4 and three-part papers of each module (租入单, 租入归还单, 租出单, 租出归还单), the report codes of the
// module's row.
#include "document/DocModuleForm.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;

namespace senvara::lease {

class TLeaseFeeLines;
class TLeaseMan;

// What the lease forms and the lease group forms share: the header's number, paper number, name and handler, a
// header caption (red where it must be filled), and the page " 其他费用" with its tool bar (增加费用, 删除费用 and,
// where the form has it, the import of a lease's fees) over the fee lines grid.
class TLeaseFormBase : public document::TDocModuleForm {
    Q_OBJECT
public:
    QString DocNo() const override;

    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtHandled = nullptr;
    QToolButton *btnHandled = nullptr;
    // The page of other fees and its grid, where the module keeps other fees.
    platform::TdxTreeList *FeeGrid() const { return m_feeGrid; }

protected:
    using document::TDocModuleForm::TDocModuleForm;

    void SetDocNo(const QString &number) override;
    bool IsModule(document::TDocModule module) const { return m_module == module; }
    // The shared header controls, made on the header panel in the order the focus runs through them (the subclass
    // places them): the number, the paper number and the name; the handler and its pick button.
    void MakeNumberControls();
    void MakeHandlerControls();
    QLabel *HeaderLabel(QGridLayout *layout, const char *text, int row, int col, bool mandatory = false);
    // The fee page, with the lease number column where asked.
    void BuildFeePage(bool leaseNoColumn);
    // "audit" (audit true) or "unaudit" refused before the core runs it, in the lease documents' own words: no
    // document focused (outWords: the lease-out documents' words for an un-approval), or an un-approval of a
    // document never sent. True when refused (the command is then done).
    bool RefusesApprovalCommand(bool audit, db::TIoObject *header, bool outWords) const;
    // "addfee" and "delfee" on the fee lines; false for any other command.
    static bool RunFeeCommand(const QString &id, TLeaseFeeLines &fees);
    // The lines' figures whose captions the core does not place: the rents and fees (a caption with "租金" or "费")
    // take the kind's price places; the others (days, a coefficient) keep what the first application left them,
    // so that a reload of the tab never adds a place to them.
    void LinePlacesApplied(const toolkit::TDecimalRec &rec) override;

    platform::TdxTreeList *m_feeGrid = nullptr;

private:
    QHash<int, int> m_keptPlaces; // by column
};

class TLeaseForm : public TLeaseFormBase {
    Q_OBJECT
public:
    ~TLeaseForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    QList<document::TDocCommand> Commands() const override;
    TLeaseMan *LeaseManager() const;

    // header controls beside the shared ones
    QLineEdit *edtSupplier = nullptr;
    QToolButton *btnSupplier = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpBackDate = nullptr;
    QComboBox *cbbCalcKind = nullptr;
    QLineEdit *edtAmountPaid = nullptr; // 押金 (lease in and out), 已付 / 已收 (returns)
    QLineEdit *edtAmountOwed = nullptr; // 未付 / 未收 (returns)
    // The lessor or lessee picked (typing the name drops it).
    QString SupplierID;

protected:
    explicit TLeaseForm(document::TDocModule module, QWidget *parent);

    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void BuildListColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    bool ExchangeHeader(int direction, db::TIoObject *header) override;
    void ClearHeader() override;
    void EnableHeader(bool enabled) override;
    void StartNewDocument(const QString &number) override;
    bool CheckDocument() override;
    QList<QPair<QString, QString>> PrintVariables() override;
    bool RunCommand(const QString &id) override;

private:
    bool KeepsFees() const;
    bool IsReturn() const;
    void PickSupplier();
    void ImportLeaseLines();
    // The header's dates and calculation kind handed to the manager; with recount the lines' days counted again.
    void PeriodChanged(bool recount);
    void ShowAmounts(double total, double paid);

    bool m_showing = false; // a document is being shown: its dates count no lines
};

class TLeaseInForm : public TLeaseForm {
    Q_OBJECT
public:
    explicit TLeaseInForm(QWidget *parent = nullptr);
};
class TLeaseInBackForm : public TLeaseForm {
    Q_OBJECT
public:
    explicit TLeaseInBackForm(QWidget *parent = nullptr);
};
class TLeaseOutForm : public TLeaseForm {
    Q_OBJECT
public:
    explicit TLeaseOutForm(QWidget *parent = nullptr);
};
class TLeaseOutBackForm : public TLeaseForm {
    Q_OBJECT
public:
    explicit TLeaseOutBackForm(QWidget *parent = nullptr);
};

// The rights of a lease or lease group form: the group entry "ZR1" (group, the row's first code) named groupName,
// then 新增, 修改, 保存, 删除, 打印 (where the form prints), 审核 and 反审核 (hidden without them), 导出Excel.
void RegisterLeaseRights(organisation::TRightsControlList &rights, const document::TDocModuleForm &form, QString group,
                         const QString &groupName);

// The lease forms and the group forms (LeaseGroupForms.h) registered with the workspace by their class names
// (and taken back).
void RegisterLeaseForms();
void UnregisterLeaseForms();

} // namespace senvara::lease
