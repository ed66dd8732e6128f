#pragma once
// The lease group document forms: the document form of the core over TLeaseGroupMan, one class configured by its
// module (lease stop "租赁报停", other lease fees "租赁其他费用", depreciation "折旧单", tool borrow "材料借用",
// tool return "材料归还单"). The header holds the number, the paper document's number, the handler and, where the
// module has them, a name and a date. Lines come from the docked browser (a borrow and a depreciation take the batch
// chosen in its batch pane) or from other documents through the lease picker: "导入租入单据" (stop), "导入租赁单"
// (other fees, on the material page and on the fee page), "加载借用材料" (return). The other fees keep a second
// page " 其他费用" with the fee lines editor shared with the lease-in.
//
// Prints: the tool borrow's A4 and three-part papers (借用单); the other group documents print nothing.
#include "lease/LeaseForms.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;

namespace senvara::lease {

class TLeaseGroupMan;

class TLeaseGroupForm : public TLeaseFormBase {
    Q_OBJECT
public:
    ~TLeaseGroupForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    QList<document::TDocCommand> Commands() const override;
    TLeaseGroupMan *GroupManager() const;

    // the name (edtName) is shown by depreciation and tools
    QDateEdit *dtpDate = nullptr; // other fees (shown from the record), depreciation and tools (today)

protected:
    TLeaseGroupForm(document::TDocModule module, QWidget *parent);

    void BuildHeader(QGridLayout *layout) override;
    void BuildLineColumns(platform::TdxTreeList *grid) override;
    void BuildListColumns(platform::TdxTreeList *grid) override;
    void RegisterRights(organisation::TRightsControlList &rights) override;
    bool ExchangeHeader(int direction, db::TIoObject *header) override;
    void ClearHeader() override;
    void EnableHeader(bool enabled) override;
    void StartNewDocument(const QString &number) override;
    bool CheckDocument() override;
    // The other fees: fee lines that name no lease document of the project are told they reach no settlement.
    void DocumentSaved() override;
    QList<QPair<QString, QString>> PrintVariables() override;
    bool RunCommand(const QString &id) override;

private:
    bool HasName() const;
    bool HasDate() const;
    // "经手人" of a tool line: one of the stored lines' handlers, into every line or the line's own cell.
    void ChooseLineHandler(platform::TdxTreeListNode *node);
    void ImportLines(bool feePage);
};

class TLeaseStopForm : public TLeaseGroupForm {
    Q_OBJECT
public:
    explicit TLeaseStopForm(QWidget *parent = nullptr);
};
class TLeaseOtherFeeForm : public TLeaseGroupForm {
    Q_OBJECT
public:
    explicit TLeaseOtherFeeForm(QWidget *parent = nullptr);
};
class TDepreciationForm : public TLeaseGroupForm {
    Q_OBJECT
public:
    explicit TDepreciationForm(QWidget *parent = nullptr);
};
class TMatBorrowForm : public TLeaseGroupForm {
    Q_OBJECT
public:
    explicit TMatBorrowForm(QWidget *parent = nullptr);
};
class TMatBackForm : public TLeaseGroupForm {
    Q_OBJECT
public:
    explicit TMatBackForm(QWidget *parent = nullptr);
};

} // namespace senvara::lease
