#pragma once
// The import-lines picker's behaviour: the stored documents of one kind of the open project (budget plans,
// purchase plans, requisitions, contracts, stock-ins, issues) with the lines of the focused one, and the copies of
// those lines handed to the document being edited in another module. Lines are copied, not linked: nothing of
// the source document travels with them but the material, quantity, price, brand and remark (and, from a stock-in
// or an issue, the line's depot, batch and price, so that a line leaving that batch takes it).
//
// Five pages, each a document list over a lines grid: plans (kinds 1 budget plans and 2 purchase plans share it),
// requisitions (3), contracts (4), stock-ins (5 bought, 51 owner-supplied; returns to supplier are never listed)
// and issues (6 bought, 61 owner-supplied; returns to store are never listed).
#include "basedata/materials/MaterialTypes.h"
#include "document/DocModules.h"
#include "shell/ModuleInterfaces.h"
#include "shell/WorkspaceModule.h"

#include <QPointer>
#include <array>
#include <functional>
#include <optional>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::purchase {

enum class TImportPage { Plan, Requisition, Contract, InLib, OutLib };
inline constexpr int kImportPageCount = 5;

// The lines grids' columns (the requisition page has no price; it shows category, place and date of use).
enum TImportLineColumn {
    ilcResID,
    ilcSeq,
    ilcResNo,
    ilcName,
    ilcSpec,
    ilcUnit,
    ilcBrand,
    ilcQty,
    ilcPrice,
    ilcAmount,
    ilcRemark
};
enum TImportReqColumn {
    ircResID,
    ircSeq,
    ircResNo,
    ircName,
    ircSpec,
    ircUnit,
    ircResType,
    ircBrand,
    ircQty,
    ircLocation,
    ircUseDate,
    ircRemark
};
// The document lists: 序号 and 单据编号 first on every page.
enum TImportListColumn { idcSeq, idcNo, idcName };

class TImportPlanResMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    explicit TImportPlanResMan(shell::TDocumentMan &workspace);
    ~TImportPlanResMan() override;

    // The kind's page (nullopt for a code that names none), window caption and whether its lines carry prices.
    static std::optional<TImportPage> PageOfKind(int kind);
    static QString CaptionOfKind(int kind);
    // The module whose documents a kind lists (none for a code that names no page).
    static std::optional<document::TDocModule> ModuleOfKind(int kind);
    // The columns of a page's document list and lines grid.
    static void DefineListColumns(TImportPage page, platform::TdxTreeList *list);
    static void DefineLineColumns(TImportPage page, platform::TdxTreeList *lines);

    // The two grids of a page, bound once by the form; their handlers are installed here.
    void BindPage(TImportPage page, platform::TdxTreeList *list, platform::TdxTreeList *lines);
    platform::TdxTreeList *ListGrid(TImportPage page) const;
    platform::TdxTreeList *LinesGrid(TImportPage page) const;

    // Another project opened: nothing of the one before stays listed or goes to a receiver.
    void SetProject(organisation::TProjectInfo *project) override;

    int Kind() const { return m_kind; }
    // A code that names no page changes nothing and loads nothing.
    void SetKind(int kind) { m_kind = kind; }
    // The documents of the current kind listed again, the first one focused with its lines.
    void Refresh();
    // The lines of the focused document of the current kind's page.
    void LoadLines();

    // Where copied lines go (nothing is handed over while it is unset or the receiver is gone).
    void SetOnInsert(QObject *receiver, shell::TImportedLines onInsert);
    bool HasOnInsert() const { return m_onInsert && m_receiver; }
    // The modal pick's acceptance (the form's OK).
    std::function<void()> OnPick;

    // Copies: every line of the focused document (a double-click on a list, the 插入 of the requisition, stock-in
    // and issue pages) or the selected lines (a double-click on a lines grid, the 插入 of the plan and contract
    // pages). One entry per line; a line whose material the library no longer has gives an empty entry.
    materials::TResRecArray CopyLines(TImportPage page, const QList<platform::TdxTreeListNode *> &lines) const;
    // 插入: every line of the document shown, or (InsertSelectedLines) the lines chosen, the document's lines when
    // none is; "请选择要导入的明细" when no document is shown.
    void InsertAllLines(TImportPage page);
    void InsertSelectedLines(TImportPage page);
    // A double-click on a document list: its lines inserted, or, in the modal pick (no receiver), the plan
    // (when it has lines) or the contract accepted.
    void ListDoubleClicked(TImportPage page);

    // The 单据编号 of the focused row of the page's list ("" without one).
    QString FocusedNumber(TImportPage page) const;
    // The running sums over the lines shown on the plan page.
    double QuantitySum() const { return m_qtySum; }
    double PriceSum() const { return m_priceSum; }
    double AmountSum() const { return m_amountSum; }

private:
    void Hand(const materials::TResRecArray &lines);

    int m_kind = 0;
    QString m_proNo; // the project the lists were made for
    std::array<platform::TdxTreeList *, kImportPageCount> m_lists{};
    std::array<platform::TdxTreeList *, kImportPageCount> m_lines{};
    bool m_loading = false;
    QPointer<QObject> m_receiver;
    shell::TImportedLines m_onInsert;
    double m_qtySum = 0;
    double m_priceSum = 0;
    double m_amountSum = 0;
};

} // namespace senvara::purchase
