#pragma once
// "单据分类查询" and "甲供材单据查询": one window class in two modes (SetPartyAMat). The user picks a kind of
// document, types conditions on the kind's page and an optional date range, and presses "查询"; the list shows the
// kind's documents of the open project, the lines below follow the focused document, a double click opens the
// document in its module, and the kind's print submenu prints the focused document with its lines or the list.
// The print submenus are guarded by the rights "3201" to "3214", applied each time either tab becomes active; the
// lines' prices and amounts are withheld then by the rights that withhold them on the kind's own form.
#include "document/FigureRights.h"
#include "reports/queries/InvoiceTypeMan.h"
#include "shell/WorkspaceModule.h"

#include <QHash>
#include <QList>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolBar;

namespace senvara::organisation {
class TRightsControlList;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::queries {

class TStreamedRows;

class TInvoiceTypeForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TInvoiceTypeForm(QWidget *parent = nullptr);
    ~TInvoiceTypeForm() override;

    // The owner-supplied mode: its kinds at the next showing, its title at once.
    void SetPartyAMat(bool partyA) override;
    bool PartyAMat() const { return m_partyA; }
    // Each time the tab becomes active: the user's rights on the print submenus.
    void ReloadModule() override { ApplyUserRights(); }
    void ApplyUserRights();
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override;

    QLabel *lbltitle = nullptr;
    QToolBar *TBXToolbar1 = nullptr;
    QStackedWidget *pgcFilterStr = nullptr;
    QComboBox *cbbRecType = nullptr;
    QDateEdit *dtpStartDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QCheckBox *chbDate = nullptr; // "使用"
    QPushButton *btnSearch = nullptr;
    QStackedWidget *pgcView = nullptr;

    // The window's kinds (the selector's order) and the one shown.
    QList<const TInvoiceKind *> Kinds() const;
    const TInvoiceKind *CurrentKind() const;
    // Shows the kind of that selector index and searches it (an index outside the kinds changes nothing).
    void SelectKind(int index);
    // "查询": the current kind searched with the conditions of its page.
    void Search();
    // The grids, condition boxes and print items of a kind of this window.
    platform::TdxTreeList *ListGrid(const TInvoiceKind &kind) const;
    platform::TdxTreeList *LineGrid(const TInvoiceKind &kind) const;
    platform::TdxTreeListView *ListView(const TInvoiceKind &kind) const;
    QLineEdit *ConditionBox(const TInvoiceKind &kind, int condition) const;
    QAction *SubMenu(const TInvoiceKind &kind) const;
    QAction *DocumentPrint(const TInvoiceKind &kind) const;
    QAction *ListPrint(const TInvoiceKind &kind) const;
    // The supplier picked in the kind's supplier box (blank when none, or typed over).
    QString PickedSupplier(const TInvoiceKind &kind) const;

    // The prints.
    void PrintFocusedDocument(const TInvoiceKind &kind);
    void PrintDocumentList(const TInvoiceKind &kind);
    // The header of a list print.
    QString ListHeader(const TInvoiceKind &kind) const;
    // The double click of a list: its focused document in its module.
    void OpenFocusedDocument(const TInvoiceKind &kind);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TPage;
    struct TKindUi;
    TInvoiceTypeMan *Service() const;
    void BuildKind(const TInvoiceKind &kind);
    TPage &PageOf(const TInvoiceKind &kind);
    const TKindUi *Ui(const TInvoiceKind &kind) const;
    void FillProjectConditions();
    void RunSearch(const TInvoiceKind &kind);
    void LoadLines(const TInvoiceKind &kind, const QString &docNo);
    QString NumberOf(const TInvoiceKind &kind, int row) const;
    void Reset();
    void DateClicked();

    bool m_partyA = false;
    bool m_fresh = true; // the next showing starts anew (the tab was opened or reopened)
    bool m_running = false;
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    // the kinds' line prices and amounts, withheld by the kinds' rights as the rights are applied
    document::TWithheldFigures m_figures;
    QHash<QString, TPage *> m_pages;
    QList<TKindUi *> m_kinds;
};

} // namespace senvara::queries
