#pragma once
// What the documents of the purchase chain share on the document core: they post no stock, are approved through
// the flow, and keep the same rules. A document in approval or approved is neither altered nor deleted, decided on
// the stored state (a holder of "1696", 单据审核中修改, may alter one in approval where the module allows it); the
// lines are checked as a buyer enters them (every line names a material of the library by number and name; a
// quantity of 0 is asked about or refused; a price of 0 is refused for the holders of the module's right); the
// lines are checked against the documents upstream before a save; and the quantity per material of a project's
// documents answers the workspace. A module gives its tables, line columns, search fields and list as data
// (TPurchaseDocKind) and configures the rules through the small virtuals below.
#include "DB/Engine/IoTable.h"
#include "document/DocModuleMan.h"
#include "toolkit/SearchFilter.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace senvara::purchase {

struct TAttachmentDocument;
struct TArrivalReminderSource;
struct TUpstreamCaller;

// What a purchase document module is as data.
struct TPurchaseDocKind {
    std::function<std::unique_ptr<db::TIoDataTable>(db::TIntfDbOp *)> headerTable;
    std::function<std::unique_ptr<db::TIoDataTable>(db::TIntfDbOp *)> lineTable;
    const document::TDocLineColumns &(*lineColumns)();
    QList<toolkit::TSearchField> searchFields;
    // The header's published fields in the list's columns after the approval state (column 0); a date shows as
    // yyyy-MM-dd.
    QStringList listFields;
};

// Where a purchase module's documents keep their attachments, and the source of its arrival reminder; null for a
// module without them.
const TAttachmentDocument *PurchaseAttachmentDocument(document::TDocModule module);
const TArrivalReminderSource *PurchaseArrivalReminder(document::TDocModule module);

// The table of T on the database operation (a TPurchaseDocKind's headerTable or lineTable).
template <class T>
std::unique_ptr<db::TIoDataTable> PurchaseTable(db::TIntfDbOp *db)
{
    return db::TIoTable::Create<T>(db);
}

// The line columns of a purchase document: no depot and no state column; the material's number, name,
// specification, unit, category and brand in six columns from resNo on.
document::TDocLineColumns PurchaseLineColumns(int seq, int resId, int resNo, int qty, int price, int amount, int lineId,
                                              int remark);

class TPurchaseDocMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    TPurchaseDocMan(shell::TDocumentMan &workspace, document::TDocModule module, const TPurchaseDocKind &kind);

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override;
    QList<toolkit::TSearchField> SearchFields() const override;
    // The approval state, then the kind's list fields.
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    // The material's cells, the quantity, price and amount (a module fills its own cells after these).
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    // The line's material, quantity (rounded to the quantity places), brand, number and remark (a module writes
    // its price and its own fields after these).
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;

    document::TDocLineRules LineRules() const override;
    // Material -> the summed quantity of the lines of every document of the project (whatever its approval
    // state); materials whose lines sum to 0 have no entry. Empty for a blank project.
    QHash<QString, double> GetQtyMap(const QString &proNo) override;

    // The module's documents due today with reminding on and the arrival not confirmed (a module with an arrival
    // reminder): one Yes/No box, Yes confirming them.
    void ShowArrivalReminder() override;

    // The right whose holder may alter a document in approval ("1696"); empty where none may.
    virtual QString AlterInApprovalRight() const { return QStringLiteral("1696"); }

protected:
    bool AltersInApproval() const override;
    document::TDocResult CheckOwnLines(const document::TDocAnswers &answers) override;
    // A new document: the core's project and entry time, and its handler the user unless the form named one.
    void PrepareNewHeader(db::TIoObject *header) override;
    // The attachment list and the arrival confirmation change outside the edit: a save writes them as stored.
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;

    // The check of the lines against the documents upstream of this one (UpstreamCheck.h: over-quantity and
    // over-price, by the module's rights), inside the save's transaction; questions allowed.
    document::TDocResult CheckInSave(db::TIoObject *header, const document::TDocAnswers &answers) override;
    // The module's runs of that check (none: the module has no upstream) and the line grid's mark column.
    virtual const TUpstreamCaller *UpstreamCaller() const { return nullptr; }
    virtual int FlagColumn() const { return -1; }
    // A marked line: "1" blue, "2" and "3" red.
    void LineStyle(platform::TdxTreeListNode *node, platform::TdxCellStyle &style) override;

    // A line cell's text, trimmed.
    static QString Cell(platform::TdxTreeListNode *node, int column);

    // Where the module's attachments are kept, and its arrival reminder's source (see PurchaseAttachmentDocument).
    const TAttachmentDocument *KeptAttachments() const;
    const TArrivalReminderSource *ArrivalReminder() const;

    // The refusal of a document without lines (empty: none, the save goes on); the refusal of a line without
    // material number or name; whether lines never filled (the one Enter adds after the last) are dropped first.
    virtual QString NoLinesMessage() const { return QStringLiteral("材料库不存在，请补充到材料库！"); }
    virtual QString BlankMaterialMessage() const { return QStringLiteral("单据明细中材料编号、材料名称不能为空！"); }
    virtual bool DropsUnfilledLines() const { return false; }
    // A line's quantity of 0: refused with ZeroQuantityRefusal when the module gives one, else asked about with
    // ZeroQuantityQuestion. The right that refuses a price of 0 (empty: a module without prices).
    virtual QString ZeroQuantityQuestion() const { return QString(); }
    virtual QString ZeroQuantityRefusal() const { return QString(); }
    virtual QString ZeroPriceRight() const = 0;

private:
    const TPurchaseDocKind &m_kind;
};

} // namespace senvara::purchase
