#pragma once
// The stock documents as a clerk enters them in the running program: one row per module (its tab, the header a
// user fills, the stock it needs first), and the steps of an entry: open the tab, 新增单据, the header, a material
// double-clicked in the docked browser, the quantity typed into its cell, 保存单据.
#include "document/DocModules.h"
#include "support/ProgramFixture.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace senvara::document {
class TDocModuleForm;
}

namespace programtest {

// The names every program test uses.
using senvara::document::TDocModule;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

struct WalkModule {
    const char *tab; // the tab title (opened by its main-window command)
    senvara::document::TDocModule module;
    const char *formClass;
    // The pane the docked browser shows beside the list for this module's picker (materials::TResPaneKind; -1
    // when the module docks no browser).
    int pane;
    // The stock this module's document needs, entered before it (other documents through their forms).
    std::function<void(testenv::TestProgram &)> before;
    // The header fields a user fills after 新增单据 (pickers answered, fields typed).
    std::function<void(testenv::TestProgram &, QWidget *form)> header;
    // The caption of the quantity a user types on a line.
    const char *quantityColumn;
    // After the pick, the line's batch is taken from this pane of the browser (its first row: the batch pane's
    // newest batch, the issue pane's last issue); -1 when the pick or the quantity gives the batch.
    int batchPane;
    // Whether the form offers 审核.
    bool approvable;
    // The message 审核 gives when the module's own rule refuses approval of the walked document (the document
    // stays unapproved); empty when it is approved.
    const char *approvalRefusal;
    // The cells a user types on the line after the quantity (caption, text): a lease line's daily rent.
    QList<QPair<const char *, const char *>> cells = {};
    // How the line comes into the document where the browser's pick does not give it: a lease return imports the
    // lines of a stored lease document through its command (false when none came); empty: the material is
    // double-clicked in the docked browser.
    std::function<bool(testenv::TestProgram &, QWidget *form)> bring = {};
};

const QList<WalkModule> &WalkModules();
const WalkModule &Walk(senvara::document::TDocModule module);

// New document in the module's tab: header, one line of the material with the quantity (and, when given, the unit
// price) typed, saved. The saved document's number ("" with a test failure when the save did not succeed). The
// tab is opened first.
QString EnterDocument(testenv::TestProgram &p, const WalkModule &m, const QString &resNo, const QString &quantity,
                      const QString &price = {});
// The stock the module needs entered, its tab opened, 新增单据 clicked and the header filled as a user does
// (nullptr, and a failure, when a step failed).
senvara::document::TDocModuleForm *StartedDocument(testenv::TestProgram &p, const WalkModule &m);
// A test's name for a case of one backend and one module ("SQLite_stock_in").
std::string BackendAndModule(testenv::Backend backend, TDocModule module);
// 审核 of the shown document (no approval rule: approved at once); true when it shows "已审核".
bool Approve(testenv::TestProgram &p, QWidget *form);
// Focuses the document of that number in the form's list.
bool ShowDocument(testenv::TestProgram &p, QWidget *form, const QString &number);

// Every right but the receiver's fingerprint check of issues ("279-1") and the stock-in's upstream checks
// ("258-1" … "258-8"): the clerk of the walks picks the receiver in the employee picker and saves without them.
QString ClerkRights(testenv::TestProgram &p);

// 材料指引 of a document form: the material of that number double-clicked in the library window it shows, the
// window closed; false when the window or the material was not there.
bool PickThroughGuide(testenv::TestProgram &p, QWidget *form, const QString &resNo);

// The two ways a clerk picks a material onto the focused line: double-clicked in the docked browser (the rebar),
// and through 材料指引 (the round bar, so a second line does not repeat the first's material).
struct MaterialPick {
    const char *how;
    QString resNo;
    std::function<bool(testenv::TestProgram &, QWidget *form)> pick;
};
const QList<MaterialPick> &BrowserAndGuidePicks();

// The quantity of a material in the batches of a project (every depot).
double BatchStock(testenv::TestProgram &p, const QString &proNo, const QString &resNo);

} // namespace programtest
