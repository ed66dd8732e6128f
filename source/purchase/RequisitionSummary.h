#pragma once
// The requisitioned-materials list "申请单汇总": per material, how much the open project has requisitioned in all
// its purchase requisitions together, beside what its purchase plans and contracts already hold. The plan and
// contract forms open it modal while a document is edited ("导入申请单汇总"); a double-click hands the focused
// material, with its requisitioned quantity, to the document's line insertion (the docked browser's path), and the
// dialog stays open for the next one. It reads the document tables in one statement per fill and changes nothing.
#include "basedata/materials/MaterialTypes.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::shell {
class TDocumentMan;
}
namespace senvara::document {
class TDocModuleForm;
struct TDocCommand;
} // namespace senvara::document

namespace senvara::purchase {

// One material of the list.
struct TRequisitionSummaryRow {
    QString ResID, ResNo, Name, Spec, Unt, ResType;
    double Qty = 0;         // 申请数量: all the project's requisitions
    double PlanQty = 0;     // 采购计划数量: all its plans (0 when none holds the material)
    double ContractQty = 0; // 采购合同数量: all its contracts
};

// What narrows the list: each text, when not blank, must stand anywhere in the material's number, name or
// category (without regard to case; "%" and "_" are taken literally).
struct TRequisitionSummaryFilter {
    QString ResNo, Name, ResType;
};

// The project's requisitioned materials (every approval state), ordered by material number; none for a blank
// project. Throws EDatabaseError when the statement fails.
QList<TRequisitionSummaryRow> ReadRequisitionSummary(db::TIntfDbOp *db, const QString &proNo,
                                                     const TRequisitionSummaryFilter &filter = {});

// The grid's columns.
enum TReqSummaryColumn {
    rsResID = 0,   // "RESID" (hidden)
    rsSeq,         // 序号
    rsNo,          // 编号
    rsName,        // 材料名称
    rsSpec,        // 规格
    rsUnt,         // 单位
    rsType,        // 材料类别
    rsQty,         // 申请数量
    rsPartyAQty,   // 甲供申请数量 (hidden, never filled)
    rsPlanQty,     // 采购计划数量
    rsContractQty, // 采购合同数量
    rsColumnCount
};

class TReqResListForm : public QDialog {
    Q_OBJECT
public:
    // Receives each material handed over (a list of one, price 0, quantity the requisitioned one).
    using TReceiver = std::function<void(QDialog *dialog, const materials::TResRecArray &materials)>;

    TReqResListForm(db::TIntfDbOp *db, const QString &proNo, TReceiver receiver, QWidget *parent = nullptr);

    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QPushButton *btnSearch = nullptr;
    platform::TdxTreeList *tlMatInfo = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }

    // "查询" (and Enter in a search box): the grid filled again.
    void Query();
    // The double-click: the focused material handed to the receiver; false without a focused row or receiver.
    bool HandOver();

private:
    db::TIntfDbOp *m_db;
    QString m_proNo;
    TReceiver m_receiver;
    platform::TdxTreeListView *m_view = nullptr;
};

// What the purchase chain's query windows share on their grid: read-only, "行数：" in the footer under the
// count column, 序号 renumbered after a sort (seqColumn < 0: the column captioned 序号 when the sort runs), the
// header rows (captions and bands) in the colour of the odd rows.
void SetUpQueryGrid(platform::TdxTreeListView *view, int seqColumn, int countColumn);

// The entry: the dialog for the project, shown modal and freed when it closes.
void ShowRequisitionSummary(QWidget *parent, const QString &proNo, db::TIntfDbOp *db,
                            TReqResListForm::TReceiver receiver);

// "导入申请单汇总" of a purchase plan or contract form: the list of the open project, each material handed over
// going into the document's lines as a material picked in the docked browser (AddPickedMaterials). The
// document tables it reads are made first when the program never opened them.
void ShowRequisitionSummaryFor(document::TDocModuleForm *form);
// The form's commands with "导入申请单汇总" ("reqsummary") on the line toolbar in front of 导入Excel, enabled while
// a document is edited.
QList<document::TDocCommand> WithRequisitionSummary(QList<document::TDocCommand> commands);

} // namespace senvara::purchase
