#pragma once
// The document-form base: the widgets every document module shows the same way, over its TDocModuleMan.
//
//   left:  the document list (headless grid model + view), the search edit, 筛选 and 查找单据;
//   a collapsible splitter (util::TAsSplitter) between list and detail;
//   right: the header panel (the module builds its fields: BuildHeader), the command buttons, the page control
//          with the line page " 材料明细" (line toolbar + line grid; modules add pages), and the panel below
//          into which the shared material picker is docked (materials::TDockedPicker).
//
// Commands are data (Commands()): each has an id, a caption, the shortcut action that runs it, where it sits and
// in which edit states it is enabled. SetEditStatus is the one way the state changes: it enables the commands of
// the state, hands the state to the manager, applies the user's rights while browsing and enables the header
// while editing. The common commands (new, copy new, alter, save, cancel, lines, guide, merge view, find,
// filter, approval, deletion, printing, Excel) run here; a module overrides the hooks of its rules (its header
// exchange, its checks before a save, its print variables) and adds commands of its own (RunCommand).
//
// A save that the manager could not complete keeps the form in its edit state with the grid and the removed
// lines as they were, so the user can correct and save again.
#include "document/DocModuleMan.h"
#include "document/FigureRights.h"
#include "shell/WorkspaceModule.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;
class QGridLayout;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::organisation {
class TRightsControlList;
}
namespace senvara::materials {
class TDockedPicker;
}
namespace senvara::toolkit {
class TNodeUndo;
struct TDecimalRec;
} // namespace senvara::toolkit
namespace senvara::util {
class TAsSplitter;
}

namespace senvara::document {

// Where a command sits.
enum class TDocCommandPlace { Header, LineToolbar, ListPopup, Hidden };
// When a command is enabled (before the rights are applied).
enum class TDocCommandState {
    Browse,      // not editing
    BrowseOnDoc, // not editing, a document is shown
    Edit,        // adding or altering
    Always
};

struct TDocCommand {
    const char *id;       // "new", "save", ...
    const char *caption;  // "新增单据"
    const char *shortcut; // shortcut action ("ADDREC"), "" for none
    TDocCommandPlace place;
    TDocCommandState state;
};

// The common commands of a document form, in button order.
const QList<TDocCommand> &StandardDocCommands();
// The commands a module adds where it has them: the attachments (上传, 下载, 删除: the attachment pane's buttons),
// the maintenance commands of the list (清除审核, 批量审核: ShowMaintenanceCommands; the core adds 单一删除 and
// 全部审核 / 全部返审 itself where DocListCommands names them) and finance's reconciliation
// marks (标记对账, 取消对账: AddReconcileMarkRights).
const QList<TDocCommand> &AttachmentCommands();
const QList<TDocCommand> &MaintenanceCommands();
const QList<TDocCommand> &ReconcileMarkCommands();
// "批量打印": the documents ticked in the list's last column (the form adds it with the command, shown while the
// command is) printed together on the module's three-part report, one after another, each with its lines.
const TDocCommand &BatchPrintCommand();
// The imports of lines from the project's stored documents (the workspace's import-lines picker), put before
// 导入Excel; each id is "import" followed by the picker's kind ("import2": purchase plans), and the command works
// while a document is edited.
void AddImportCommands(QList<TDocCommand> &commands, const QList<TDocCommand> &imports);
// The picker kind of an import command's id (0 for any other id).
int ImportKindOfCommand(const QString &id);
// The kind name under which the tracking dialog follows a module's documents ("入库单"); empty for a module whose
// documents are not tracked.
QString TrackingKindOfModule(TDocModule module);

class TDocModuleForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TDocModuleForm(TDocModule module, QWidget *parent = nullptr);
    ~TDocModuleForm() override;

    // Builds the widgets; called once by the module's constructor after its own members exist.
    void BuildForm();

    void SetManager(shell::TWorkspaceManager *manager) override;
    TDocModuleMan *DocManager() const { return m_man; }
    void ReloadModule() override;
    bool CanCloseModule() override;
    // The list read again, the focused document kept, when other clients saved documents of the list since it was
    // read (TDocModuleMan::ListMoved); only while the list is in sight and nothing is being edited. Run when the tab is
    // opened again while it is the active tab and when the program's window is activated again.
    void CatchUpWithOtherSaves() override;
    shell::TEditStatus EditStatus() const override { return m_status; }
    void SetEditStatus(shell::TEditStatus status);
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override;

    // ---- commands ----
    virtual QList<TDocCommand> Commands() const { return StandardDocCommands(); }
    QAction *Command(const QString &id) const { return m_actions.value(id); }
    // Runs a command by id (the buttons, the shortcut keys and tests come here); true when it ran to its end.
    bool Run(const QString &id);
    // The shortcut key of the text: the command whose shortcut action the workspace maps the key to, when
    // it is enabled and visible.
    void HandleShortcut(const QString &keyText);
    // The command HandleShortcut runs for the key (enabled and visible); empty when the key means nothing here.
    QString ShortcutCommand(const QString &keyText) const;
    // A key the shell hands to the form under the mouse cursor, wherever the focus is: the command of the key
    // runs; true when one ran, so the key goes no further and never reaches keyPressEvent as well.
    bool ShortCutKey(const QString &keyText) override;

    // ---- parts the module and tests reach ----
    platform::TdxTreeList *DocumentGrid() const { return m_docGrid; }
    platform::TdxTreeListView *DocumentView() const { return m_docView; }
    // The list's tick column of 批量打印; -1 when the module has no batch print.
    int BatchPrintColumn() const { return m_batchColumn; }
    platform::TdxTreeList *LineGrid() const { return m_lineGrid; }
    QWidget *HeaderPanel() const { return m_header; }
    QTabWidget *Pages() const { return m_pages; }
    QWidget *PickerPanel() const { return m_pickerPanel; }
    util::TAsSplitter *ListSplitter() const { return m_splitter; }
    QLineEdit *SearchEdit() const { return m_searchEdit; }
    organisation::TRightsControlList *Rights() const { return m_rights.get(); }
    // The shown document's number (the module's number edit).
    virtual QString DocNo() const = 0;

protected:
    bool event(QEvent *event) override;
    // ---- the module's parts ----
    // Header fields into the panel (a grid layout of label/edit pairs is there already).
    virtual void BuildHeader(QGridLayout *layout) = 0;
    // The line grid's columns (in the manager's positions).
    virtual void BuildLineColumns(platform::TdxTreeList *grid) = 0;
    // The list's columns (status, number, name, date, remark, paper number by default).
    virtual void BuildListColumns(platform::TdxTreeList *grid);
    // Rights items of the module.
    virtual void RegisterRights(organisation::TRightsControlList &rights) {}
    // The rights were applied to the form (a line column no right is registered on follows another's here).
    virtual void RightsApplied() {}
    // direction 0: controls -> record; 1: record -> controls (the core reads lines and extras itself).
    virtual bool ExchangeHeader(int direction, db::TIoObject *header) = 0;
    virtual void ClearHeader() = 0;
    virtual void SetDocNo(const QString &number) = 0;
    virtual void EnableHeader(bool enabled);
    // Whether the lines' price or amount is withheld from the user (by the kind's rights, also before they are
    // applied to the columns, or a price column the rights hide): what the header works from the lines (amounts
    // paid and owed) is withheld with either.
    bool LineFiguresWithheld() const;
    // A new document got its number (the module presets its fields; a copy keeps every field it copied:
    // CopyingDocument()).
    virtual void StartNewDocument(const QString &number) {}
    // ---- header fields the modules share ----
    // A "…" button of a header field, in the header panel.
    QToolButton *NewPickButton() const;
    // The field and its button (none: the field alone) side by side, one cell of the header grid.
    QWidget *FieldWithButton(QWidget *edit, QToolButton *button) const;
    // The button picks an employee into the handler's edit (经办人), starting from the name typed there.
    void ConnectHandlerPicker(QToolButton *button, QLineEdit *edit);
    // The button picks a depot into the edit; it becomes the manager's default depot and every line's depot.
    void ConnectDepotPicker(QToolButton *button, QLineEdit *edit);
    // The maintenance commands (清除审核, 批量审核, 单一删除) shown only with the marker file beside the program.
    void ShowMaintenanceCommands();
    // The document date's edit (today, a calendar, "yyyy-MM-dd") in the header panel.
    QDateEdit *NewDateEdit() const;
    // The rights of the reconciliation marks 标记对账 (2592) and 取消对账 (2593) on their commands.
    void AddReconcileMarkRights(organisation::TRightsControlList &rights) const;
    // The rights of the document commands under the module's stem ("21"): stem+0 the module (caption, the group),
    // 1 新增, 2 修改, 3 保存, 4 删除, 5 打印 (print4, print3, then the further prints named), 5-1 批量打印 where
    // batchPrint, 6 审核 and 61 反审核 (shown to their holders only), 7 导出Excel.
    void AddCommandRights(organisation::TRightsControlList &rights, const QString &stem, const QString &caption,
                          bool batchPrint = false, const QStringList &morePrints = {}) const;
    // A line's depot button: the depot picked goes into the line (the focused one unless given) and, asked
    // "是否填写到全部明细？", into every line. Only while a document is edited.
    void PickDepotIntoLine(int depotColumn, platform::TdxTreeListNode *node = nullptr);
    // True while 复制新增 starts its new document.
    bool CopyingDocument() const { return m_copying; }
    // Checks before a save (false or an abort stops it, the edit stays open).
    virtual bool CheckDocument() { return true; }
    // After a save that succeeded, the edit closed and the stored document shown.
    virtual void DocumentSaved() {}
    // Before 修改单据 (the guards).
    virtual void CheckBeforeAlter();
    // Whether the A4 print needs an approved document (a right of the module).
    virtual bool PrintNeedsApproval() const { return false; }
    // Print variables of the shown document.
    virtual QList<QPair<QString, QString>> PrintVariables() { return {}; }
    // How a print of the code refuses and what it logs: the core's words unless a module has its own; a module
    // that prints no document without lines names that refusal.
    struct TPrintTexts {
        QString editing = QStringLiteral("编辑状态不能打印");
        QString noLines; // empty: a document without lines prints
        QString log = QStringLiteral("打印报表");
    };
    virtual TPrintTexts PrintTexts(int code) const { return {}; }
    // A command of the module's own; false when the id is unknown.
    virtual bool RunCommand(const QString &id) { return false; }
    // The document kind's decimal places were just applied to the line grid (by caption: "数量", "单价", "金额");
    // a module whose figures carry other captions gives them their places here, as the core keeps them (places + 1).
    virtual void LinePlacesApplied(const toolkit::TDecimalRec &rec) {}
    // The audit button caption and the list's state cell.
    virtual void ShowAuditState();
    void DockPicker(QWidget *picker);
    // The docked browser's price columns follow the visibility of the lines' price column (the price rights).
    void ShowPickerPrices();
    // The line grid's popup menu: items (caption, command id) that run their command and follow its enabled and
    // visible state (增加材料 / 删除材料 beside the toolbar's 增加行 / 删除行).
    void SetLinePopup(const QList<QPair<QString, QString>> &items);
    // 材料指引: the material library window ("材料管理") kept on top in pick mode; a double-click on a material
    // hands it to the manager exactly as a pick in the docked browser (AddPickedMaterials, with its duplicate
    // question). Without a library window in this build the docked browser is shown and takes the focus.
    virtual void ShowMaterialGuide();
    // An import command: the import-lines picker of the kind, kept on top, its prices shown as the lines' 单价 is
    // (the price rights); the lines the user inserts are added exactly as picks of the docked browser
    // (AddPickedMaterials: duplicate rule, the module's FillPickedRow), a line whose material the library no
    // longer has left out.
    void ShowImportPicker(int kind);

    // The common commands.
    void NewDocument();
    void CopyNewDocument();
    void AlterDocument();
    bool SaveDocument();
    void CancelDocument();
    void MergeView();
    // The merge command back to "合并相同材料": the grid shows the document's own lines (read again, or being typed).
    void ShowLinesUnmerged();
    void FindDocument();
    void FilterDocuments();
    void PrintDocument(int code, bool needsApproval);
    // 批量打印 of the ticked documents (BatchPrintCommand).
    void PrintTickedDocuments();
    // The shown document as stored, printed by kind (the workspace's document print of its number).
    void PrintStoredDocument(shell::TDataReport kind);
    // Who made the focused document (its OPUSER), for the prints' 制单员.
    QString DocumentMaker() const;
    void BeforeDocumentChange(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode);
    // The row of the document list selected alone, focused and its document shown.
    void ShowListRow(platform::TdxTreeListNode *node);

    void keyPressEvent(QKeyEvent *e) override;

    // The module's commands with "跟踪对比" after them where the module's documents can be tracked.
    QList<TDocCommand> FormCommands() const;
    // "跟踪对比": the tracking dialog on the shown document (or the lines being typed); with onlyWhenShown only
    // when the dialog shows already (the list moved to another document).
    void TrackDocument(bool onlyWhenShown);

    TDocModule m_module;
    TDocModuleMan *m_man = nullptr;
    shell::TEditStatus m_status = shell::esNone;
    platform::TdxTreeList *m_docGrid = nullptr;
    platform::TdxTreeList *m_lineGrid = nullptr;
    platform::TdxTreeListView *m_docView = nullptr;
    int m_batchColumn = -1;
    platform::TdxTreeListView *m_lineView = nullptr;
    QWidget *m_header = nullptr;
    QTabWidget *m_pages = nullptr;
    QWidget *m_pickerPanel = nullptr;
    QWidget *m_listPanel = nullptr;
    util::TAsSplitter *m_splitter = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QToolBar *m_lineBar = nullptr;
    QMenu *m_listPopup = nullptr;
    QMenu *m_undoMenu = nullptr;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QString> m_shortcuts; // action -> command id
    std::unique_ptr<organisation::TRightsControlList> m_rights;
    // the line figures a kind carries of another kind (a return's issue price), withheld by that kind's rights too
    std::unique_ptr<TWithheldFigures> m_carried;
    // The rights applied to the form (its own list, the carried figures), then RightsApplied.
    void ApplyFormRights();
    std::unique_ptr<materials::TDockedPicker> m_picker;
    std::unique_ptr<toolkit::TNodeUndo> m_undo;
    platform::TdxTreeListNode *m_foundRow = nullptr;
    QString m_foundText;
    bool m_reverting = false;
    bool m_copying = false;
    // a save another client's change refused left what was typed on screen, browsing (until the clerk leaves it)
    bool m_keptStaleEdit = false;
};

} // namespace senvara::document
