#pragma once
// "库存盘点": the count document form on the document-form base. Header: number, counter, depot, project, date
// and remark; lines with book and counted quantities; below them the stock of the count's project and depot
// (double-click or "添加全部到明细" takes lines from it) and the material guide.
#include "document/DocModuleForm.h"

#include <memory>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace senvara::count {

class TCountMan;

class TStockCountForm : public document::TDocModuleForm {
    Q_OBJECT
public:
    explicit TStockCountForm(QWidget *parent = nullptr);
    ~TStockCountForm() override;

    // The workspace binds the stock manager of its slot; the form runs its own count manager beside it.
    void SetManager(shell::TWorkspaceManager *manager) override;
    void ReloadModule() override;
    QString DocNo() const override;
    QList<document::TDocCommand> Commands() const override;
    TCountMan *CountManager() const { return m_count.get(); }
    platform::TdxTreeList *StockGrid() const { return tlStock; }

    QLineEdit *edtCheckNo = nullptr;
    QLineEdit *edtCheckUser = nullptr;
    QPushButton *btnCheckUser = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QPushButton *btnLibNo = nullptr;
    QLineEdit *edtItemNo = nullptr;
    QPushButton *btnItemNo = nullptr;
    QDateEdit *dtpCheckDate = nullptr;
    QPlainTextEdit *memRemark = nullptr;

    // The stock of the count's project and depot, narrowed by a field containing text.
    void LoadStockGrid(const QString &field = {}, const QString &text = {});

    // The stored count of that number focused in the list of counts (read again first) and shown, browsing; false
    // when it is not stored (any more). A count being edited here is settled first (the close question), and a
    // count kept in editing is not left: false.
    bool ShowStoredCount(const QString &checkNo);
    // The count shown deleted as "删除单据" deletes it (whether or not this form's command is enabled): the
    // question, then the manager's rules in the deletion's transaction. True when it was deleted.
    bool DeleteShownCount();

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
    TPrintTexts PrintTexts(int code) const override;
    bool RunCommand(const QString &id) override;

private:
    void SyncQuantities();
    // "导入Excel": a count sheet merged into the lines by material (CountLines.h).
    void ImportCount();
    void AddFocusedStockRow();

    std::unique_ptr<TCountMan> m_count;
    platform::TdxTreeList *tlStock = nullptr;
    QTabWidget *m_bottom = nullptr;
    QWidget *m_guidePage = nullptr;
    QString m_projectName;
    bool m_stockFilled = false;
};

} // namespace senvara::count
