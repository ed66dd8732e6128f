#pragma once
// The stock count document ("材料盘点单") on the document core: counts of every project, numbered "PD" +
// server date + serial, whose differences are spread over the batches at save (CountPosting.h) and taken back
// share by share when lines or the count go. Approval and un-audit move no stock.
#include "document/DocModuleMan.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace senvara::count {

class TCountMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    explicit TCountMan(shell::TDocumentMan &workspace);

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override;

    // Counts of every project, newest first; numbers "PD" + server date + serial without a project prefix.
    bool ProjectBound() const override { return false; }
    bool OpenDocumentTable() override;

    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;

    // The project and depot of the count being edited: the lines' book quantities come from the batches of that
    // place, without what the stored count being altered booked itself (OwnCountNo).
    void SetCountPlace(const QString &proNo, const QString &libNo);
    QString CountProNo() const { return m_proNo; }
    QString CountLibNo() const { return m_libNo; }
    // Book quantities and average prices of the lines from the batches of the count's project and depot.
    bool FillStockQuantities();
    // The book quantity, counted quantity (the book) and average price of one line from the batches of the
    // count's project and depot, as FillStockQuantities gives them.
    void FillBookFromStock(platform::TdxTreeListNode *node);

    // Called after a committed save: the stock of the count's place changed (the form shows it again).
    std::function<void()> OnStockChanged;
    QString ProjectName(const QString &proNo) const { return m_projectNames.value(proNo); }

protected:
    void PrepareNewHeader(db::TIoObject *header) override;
    // The number, the counters, the depot and the project.
    QList<TRequiredHeaderField> RequiredHeaderFields() const override;
    // CheckCountLines on the line grid.
    document::TDocResult CheckOwnLines(const document::TDocAnswers &answers) override;
    void BeforeSaveLines(db::TIoObject *header, const QList<db::TIoObject *> &lines) override;
    // A count in approval or approved is neither altered nor deleted (whichever list it is reached from).
    void DeleteExtras(const QString &docNo) override;
    void AfterSave(db::TIoObject *header) override;
    QString DeleteLogText() const override { return QStringLiteral("删除盘点单"); }
    QString NothingToUnauditText() const override { return QStringLiteral("原始状态不需要反审核！"); }
    QString AuditFailedText() const override { return QStringLiteral("审批回写异常，请重新操作!"); }
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;

private:
    void LoadProjectNames();
    // The stored count whose own booking a filled book leaves out: the one being altered (the focused document, as
    // the save takes it), none for a new count.
    QString OwnCountNo() const;

    QString m_proNo, m_libNo;
    QHash<QString, QString> m_projectNames;
};

} // namespace senvara::count
