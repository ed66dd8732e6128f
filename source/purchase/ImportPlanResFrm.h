#pragma once
// The import-lines picker window (TImportPlanResForm): one page per kind of source document, its tab row hidden,
// each page a toolbar with 插入, the document list and the lines of the focused document. The workspace shows it in
// two ways: stay-on-top without waiting, handing the lines the user inserts to the document being edited
// (ShowImportPicker), or modal, returning the number of the chosen purchase plan or contract (PickPurchasePlanNo,
// PickPurchaseContractNo). Its behaviour is the manager's (TImportPlanResMan).
#include "purchase/ImportPlanResMan.h"
#include "shell/ModuleInterfaces.h"
#include "shell/WorkspaceModule.h"

#include <array>

class QPushButton;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::purchase {

class TImportPlanResForm : public shell::TModuleForm, public shell::TIntfImportPicker {
    Q_OBJECT
public:
    explicit TImportPlanResForm(QWidget *parent = nullptr);
    ~TImportPlanResForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    TImportPlanResMan *PickerManager() const { return m_man; }

    // The kind's page and the window caption (a code that names no page changes neither).
    void SetImportKind(int kind);
    int ImportKind() const { return m_man ? m_man->Kind() : 0; }
    // 单价 and 金额 of the lines grids shown or withheld: withheld where the calling module hides its price (visible
    // false) or the user's rights withhold the listed kind's price or amount.
    void SetPriceVisible(bool visible);
    void SetOnInsert(QObject *receiver, shell::TImportedLines onInsert);
    // The 单据编号 of the focused contract / plan ("" without one).
    QString GetSelectedContractNo() const;
    QString GetSelectedPlanNo() const;

    // TIntfImportPicker
    void ShowLines(int kind, bool priceVisible, QObject *receiver, shell::TImportedLines onInsert) override;
    bool PickNumber(int kind, QString &number) override;

    // The page of a kind, its grids and its 插入 button.
    QWidget *Page(TImportPage page) const { return m_pages[size_t(page)]; }
    platform::TdxTreeList *ListGrid(TImportPage page) const { return m_lists[size_t(page)]; }
    platform::TdxTreeList *LinesGrid(TImportPage page) const { return m_lines[size_t(page)]; }
    platform::TdxTreeListView *ListView(TImportPage page) const { return m_listViews[size_t(page)]; }
    platform::TdxTreeListView *LinesView(TImportPage page) const { return m_lineViews[size_t(page)]; }
    QPushButton *InsertButton(TImportPage page) const { return m_insert[size_t(page)]; }
    QTabWidget *pgcMain = nullptr;

private:
    void BuildPage(TImportPage page, const QString &objectName, const QString &caption, const char *listName,
                   const char *linesName, const char *buttonName);
    // A window of its own again (after the modal pick lent it to its dialog).
    void BecomeWindow();

    bool m_callerPrices = true; // the last caller shows its prices

    TImportPlanResMan *m_man = nullptr;
    std::array<QWidget *, kImportPageCount> m_pages{};
    std::array<platform::TdxTreeList *, kImportPageCount> m_lists{};
    std::array<platform::TdxTreeList *, kImportPageCount> m_lines{};
    std::array<platform::TdxTreeListView *, kImportPageCount> m_listViews{};
    std::array<platform::TdxTreeListView *, kImportPageCount> m_lineViews{};
    std::array<QPushButton *, kImportPageCount> m_insert{};
};

} // namespace senvara::purchase
