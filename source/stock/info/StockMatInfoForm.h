#pragma once
// "仓库库存信息" and "工程库存信息": one form in two configurations. On the left the depots the user may browse
// (depot form) or the project tree with its depots (project form); on the right the stock lines with where each
// material lies, its brands and (depot form) its suppliers, and the movement journal with its filters. The
// depot form also starts the stock repair. All reading is the shared TStockMatInfoMan's.
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "shell/WorkspaceModule.h"
#include "stock/info/StockMatInfoMan.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QTabWidget;
class QToolButton;
class QWidget;

namespace senvara::platform {
class TdxTreeListView;
}

namespace senvara::stockinfo {

enum class TStockInfoKind { Depot, Project };

// The journal kinds of the radio buttons, in the order they are tested: caption and movement kind (empty: all).
struct TJournalKindButton {
    const char *name;
    const char *caption;
    const char *kind;
};
const QList<TJournalKindButton> &JournalKindButtons();

class TStockMatInfoForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TStockMatInfoForm(TStockInfoKind kind = TStockInfoKind::Depot, QWidget *parent = nullptr);
    ~TStockMatInfoForm() override;

    TStockInfoKind Kind() const { return m_kind; }
    bool IsDepotForm() const { return m_kind == TStockInfoKind::Depot; }
    void SetManager(shell::TWorkspaceManager *manager) override;
    TStockMatInfoMan *StockMan() const { return m_man; }
    void ReloadModule() override;
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override { lists << &m_rights; }
    organisation::TRightsControlList &RightsList() { return m_rights; }

    // ---- controls ----
    QLabel *lblListTitle = nullptr;
    platform::TdxTreeListView *tlLeftView = nullptr;
    platform::TdxTreeList *tlLeftList = nullptr; // tlLibInfoList (depot form) / tlProInfoList (project form)
    QLineEdit *edtRecInfo = nullptr;
    QPushButton *btnSearchRec = nullptr;   // "查找"
    QPushButton *btnReCalcStock = nullptr; // "重算库存" (depot form)
    QPushButton *btnSelectPro = nullptr;   // "指定重算库存" (depot form)
    QLabel *pnlCalcHint = nullptr;         // "重算提示" (depot form)
    QTabWidget *pgcSearch = nullptr;
    QWidget *tsSearchStockCount = nullptr; // "材料库存"
    QWidget *tsSearchRunAccount = nullptr; // "材料流水账"
    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QToolButton *btnResType = nullptr;
    QPushButton *btnSearchStockCount = nullptr; // "查询"
    QPushButton *btnPrint = nullptr;            // "打印"
    QPushButton *btnExportExcel = nullptr;      // "导出Excel"
    platform::TdxTreeList *tlMatInfo = nullptr;
    QTabWidget *pgcSplit = nullptr;
    platform::TdxTreeList *tlLibStock = nullptr;
    platform::TdxTreeList *tlResBrand = nullptr;
    platform::TdxTreeList *tlSupplier = nullptr; // depot form only
    QLineEdit *edtRunResNo = nullptr;
    QLineEdit *edtRunResName = nullptr;
    QLineEdit *edtRunRecNo = nullptr;
    QLineEdit *edtRunOpUser = nullptr;
    QPushButton *btnRunOpUser = nullptr;
    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtResType1 = nullptr;
    QToolButton *btnResType1 = nullptr;
    QCheckBox *cbBegin = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QCheckBox *cbEnd = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QList<QRadioButton *> rbKinds;       // in the order of JournalKindButtons(); the first is "查所有流水账"
    QPushButton *btnRunSearch = nullptr; // "查询"
    platform::TdxTreeList *tlRunAccount = nullptr;
    QWidget *pnlResIndex = nullptr; // the category popup
    platform::TdxTreeList *tlResIndex = nullptr;

    // ---- what the controls do ----
    void LeftListChangeNode();
    void btnSearchStockCountClick();
    void btnRunSearchClick();
    void tlMatInfoClick();
    void tlMatInfoDblClick();
    void btnPrintClick();
    void btnExportExcelClick();
    void btnRunOpUserClick();
    void btnProNameClick();
    // Drops the category popup under the edit (fills the category tree once).
    void ResTypeDropDown(QLineEdit *edit);
    void tlResIndexClick();
    void btnSearchRecClick();
    void btnReCalcStockClick();
    void btnSelectProClick();
    void ShowCalcHint(const QString &text, bool visible);

    // The filters as the fields stand.
    TMaterialFilter MaterialFilter() const;
    TJournalFilter JournalFilter() const;
    QString JournalProNo() const { return m_journalProNo; }
    QStringList CategoryIDs() const { return m_categoryIds; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildLeft(QWidget *left);
    QWidget *BuildStockPage();
    QWidget *BuildJournalPage();
    void InitRights();
    void ApplyUserRights();
    void BindGrids();
    QString FocusedLeftName() const;
    QString FocusedDepotNo() const;

    TStockInfoKind m_kind;
    TStockMatInfoMan *m_man = nullptr;
    organisation::TRightsControlList m_rights;
    document::TWithheldFigures m_figures;
    QString m_journalProNo;
    QStringList m_categoryIds;
    QLineEdit *m_popupTarget = nullptr;
    platform::TdxTreeListNode *m_searchNode = nullptr;
    QString m_searchText;
    bool m_reloadPending = false;
};

// The project form: the same form in its project configuration (its own class name keys its export title,
// its saved layouts and the workspace's slot).
class TProStockMatInfoForm : public TStockMatInfoForm {
    Q_OBJECT
public:
    explicit TProStockMatInfoForm(QWidget *parent = nullptr) : TStockMatInfoForm(TStockInfoKind::Project, parent) {}
};

} // namespace senvara::stockinfo
