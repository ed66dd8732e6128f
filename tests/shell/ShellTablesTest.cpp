// The shell's fixed tables agree with each other: every title, slot and form class of the workspace tables, the
// main window's commands and rights, and the hub's tables; and what modules register is placed by them.
#include "basedata/organisation/RightsControl.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/DocumentMan.h"
#include "shell/MainCommands.h"
#include "shell/Maintenance.h"
#include "shell/ShellRegistry.h"
#include "shell/WorkspaceModule.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace senvara::shell;

namespace {

// Table strings are read as UTF-8, so titles outside ASCII compare correctly. A null pointer gives
// a null QString, which the later isEmpty() checks treat like an empty one.
QString Text(const char *s)
{
    return QString::fromUtf8(s);
}

// Searches in table order and returns the first match, or null when no row has the id. The pointer
// refers to the table's own row, so it is usable only while WorkspaceFormSlots() keeps handing out
// the same lasting list.
const TFormSlot *FormSlot(TFormId id)
{
    for (const TFormSlot &slot : WorkspaceFormSlots()) {
        if (slot.slot == id)
            return &slot;
    }
    return nullptr;
}

// The set swallows repeated titles, so it can answer only whether a title exists; uniqueness is
// counted separately in the titles test below.
QSet<QString> WorkspaceTitles()
{
    QSet<QString> titles;
    for (const TTitleRow &row : WorkspaceTitleRows())
        titles.insert(Text(row.title));
    return titles;
}

TEST(ShellTables, SlotsStandInCreationOrderAndFormsAreBoundToExistingManagers)
{
    int n = 0;
    // Ids must run from 1 without gaps in row order: the third row has to hold id 3. A swapped,
    // repeated or skipped row fails here.
    for (const TManagerSlot &slot : WorkspaceManagerSlots())
        EXPECT_EQ(int(slot.slot), ++n) << slot.className;
    // The loop alone would still pass if rows were cut from the end, so the total is pinned too.
    // Adding a manager slot means raising this number.
    EXPECT_EQ(n, 47);
    n = 0;
    QSet<int> managers;
    for (const TManagerSlot &slot : WorkspaceManagerSlots())
        managers.insert(int(slot.slot));
    for (const TFormSlot &slot : WorkspaceFormSlots()) {
        EXPECT_EQ(int(slot.slot), ++n) << slot.className;
        // A form may stand without a manager, but one that names a manager must name an id present
        // in the slot table.
        EXPECT_TRUE(slot.managerSlot == TManagerId::None || managers.contains(int(slot.managerSlot))) << slot.className;
    }
    EXPECT_EQ(n, 70);
    n = 0;
    for (const TBasicManagerRow &row : BasicManagerRows())
        EXPECT_EQ(int(row.id), ++n) << row.className;
    n = 0;
    for (const TBasicFormRow &row : BasicFormRows())
        EXPECT_EQ(int(row.id), ++n) << row.className;
    for (TManagerId id : ProjectManagerOrder())
        EXPECT_TRUE(managers.contains(int(id)));
    // A set drops repeats while the list keeps them, so equal sizes prove that no manager is
    // listed twice: ids 3, 5, 3 would give 2 against 3.
    QSet<int> handed;
    for (TManagerId id : ProjectManagerOrder())
        handed.insert(int(id));
    EXPECT_EQ(handed.size(), ProjectManagerOrder().size());
}

TEST(ShellTables, TitlesKindsAndServicesNameExistingSlots)
{
    // A title names one form.
    QHash<QString, int> seen;
    for (const TTitleRow &row : WorkspaceTitleRows()) {
        // Two titles may lead to the same form slot, which is not checked here; what fails is a
        // title without a slot or one title used by two rows.
        EXPECT_NE(FormSlot(row.formSlot), nullptr) << row.title;
        ++seen[Text(row.title)];
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();

    // The form whose tab a document kind opens is bound to the manager that locates the document.
    for (const TDocumentKindRow &row : WorkspaceDocumentKinds()) {
        const TFormSlot *form = FormSlot(row.formSlot);
        // Asserted rather than expected because the next line dereferences the pointer. A failure
        // ends this test, so the remaining kinds, the services and the default tabs go unchecked
        // in that run.
        ASSERT_NE(form, nullptr) << int(row.kind);
        EXPECT_EQ(form->managerSlot, row.managerSlot) << int(row.kind);
        EXPECT_FALSE(IsFinanceKind(int(row.kind))) << int(row.kind);
    }
    // Table services come in header/line pairs of one manager.
    QHash<int, int> tables;
    // Packs two counters into one number: a header row adds 100, a detail row adds 1. One pair
    // gives 101, so 101 % 100 and 101 / 100 are both 1; a lone header gives 100, which compares 0
    // with 1 and fails. The packing holds while a manager has fewer than 100 detail rows.
    for (const TTableServiceRow &row : WorkspaceTableServices())
        tables[int(row.managerSlot)] += row.detail ? 1 : 100;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it)
        EXPECT_EQ(it.value() % 100, it.value() / 100) << it.key();
    // Default tabs open forms that have a title.
    for (const TDefaultTabRow &row : DefaultTabRows()) {
        bool titled = false;
        for (const TTitleRow &title : WorkspaceTitleRows())
            titled = titled || title.formSlot == row.formSlot;
        EXPECT_TRUE(titled) << row.right;
    }
}

TEST(ShellTables, CommandsNameTitlesPopupsAndPublishedOperations)
{
    const QSet<QString> titles = WorkspaceTitles();
    QSet<QString> popups;
    // A popup has no row of its own: it exists as soon as one item names it as its menu.
    for (const TPopupItem &item : PopupItems())
        popups.insert(Text(item.menu));
    // Operations the shell publishes itself (the builder, the hubs, the maintenance commands, the window).
    const auto published = [](const QString &name) {
        // Qt looks methods up by full signature, parentheses included, so only operations callable
        // without arguments are found.
        const QByteArray signature = (name + QStringLiteral("()")).toLatin1();
        for (const QMetaObject *meta : {&TAppBuilder::staticMetaObject, &TBasicDataMan::staticMetaObject,
                                        &TDocumentMan::staticMetaObject, &TMaintenanceCommands::staticMetaObject}) {
            if (meta->indexOfMethod(signature.constData()) >= 0)
                return true;
        }
        return name == QLatin1String("Exit");
    };
    // Operations that modules register (finance, the report module, the cloud, the middleware windows, the data
    // exchange).
    const QSet<QString> moduleCommands = {
        QStringLiteral("NewPayment"),          QStringLiteral("NewAdvancePayment"),  QStringLiteral("NewReceipt"),
        QStringLiteral("ShowOnlineUsers"),     QStringLiteral("ShowFileTools"),      QStringLiteral("ShowSQLForm"),
        QStringLiteral("ShowCloudMaterials"),  QStringLiteral("ShowCloudSuppliers"), QStringLiteral("ShowDZFlagForm"),
        QStringLiteral("PrintMaterialLedger"), QStringLiteral("DownloadBasicData"),  QStringLiteral("UploadBasicData"),
        QStringLiteral("DownloadDocData"),     QStringLiteral("UploadDocData"),
    };
    const auto check = [&](TCommandKind kind, const char *target, const char *control) {
        const QString t = Text(target);
        switch (kind) {
        case TCommandKind::Tab: EXPECT_TRUE(titles.contains(t)) << control << " " << target; break;
        // The reverse of the Tab case: a finance tab's target must not be among the workspace
        // titles.
        case TCommandKind::FinanceTab: EXPECT_FALSE(titles.contains(t)) << control; break;
        case TCommandKind::Popup: EXPECT_TRUE(popups.contains(t)) << control; break;
        case TCommandKind::Submenu: EXPECT_EQ(t, QStringLiteral("ExternalReports")) << control; break;
        case TCommandKind::Command:
            // Comparing the two bools with != acts as an exclusive or: the operation must come
            // from the shell or from a module, not both and not neither. "NewPayment" is in the
            // module list, so it passes only while none of the four classes above has a
            // NewPayment() method.
            EXPECT_TRUE(published(t) != moduleCommands.contains(t)) << control << " " << target;
            break;
        }
    };
    // One set serves both tables, so a hidden item may not reuse the name of a main command
    // either.
    QSet<QString> names;
    for (const QList<TMainCommand> *table : {&MainCommands(), &HiddenItems()}) {
        for (const TMainCommand &cmd : *table) {
            EXPECT_FALSE(names.contains(Text(cmd.name))) << cmd.name;
            names.insert(Text(cmd.name));
            check(cmd.kind, cmd.target, cmd.name);
        }
    }
    for (const TPopupItem &item : PopupItems()) {
        // Popups do not nest: an item inside one may not open another.
        EXPECT_NE(item.kind, TCommandKind::Popup) << item.name;
        check(item.kind, item.target, item.name);
    }
    for (const char *name : MaintenanceOnlyControls())
        EXPECT_TRUE(names.contains(Text(name))) << name;
}

TEST(ShellTables, EveryGuardedControlIsRegisteredOnceInTheWindowsOrder)
{
    // Pages and commands share one map keyed by control name, and a later insert replaces an
    // earlier code for the same name.
    QHash<QString, QString> rightOf; // control -> code
    for (const TMainPage &p : MainPages())
        rightOf.insert(Text(p.name), Text(p.right));
    for (const QList<TMainCommand> *table : {&MainCommands(), &HiddenItems()})
        for (const TMainCommand &cmd : *table)
            rightOf.insert(Text(cmd.name), Text(cmd.right));
    QStringList codes;
    QSet<QString> registered;
    for (const char *name : RightsRegistrationOrder()) {
        ASSERT_TRUE(rightOf.contains(Text(name))) << name;
        EXPECT_FALSE(rightOf.value(Text(name)).isEmpty()) << name;
        EXPECT_FALSE(registered.contains(Text(name))) << name;
        registered.insert(Text(name));
        // Controls must be unique but codes need not be: 151 and 1401 each appear twice in the
        // expected list. That is why codes are kept in a list, in order.
        codes << rightOf.value(Text(name));
    }
    // The adjacent literals are joined before the split, so each piece but the last must end with
    // a blank; without it "124" and "125" would fuse into one code.
    const QStringList expected =
        QStringLiteral("101 102 104 103 105 106 107 108 109 110 111 111-1 111-3 112 113 114 115 116 117 118 119 120 "
                       "121 122 123 124 "
                       "125 127 1170 1170-1 128 134 135 136 137 138 139 145 140 141 142 143 144 145-1 145-2 1400 1401 "
                       "1401 146 147 "
                       "148 150 151 151-1 151 152 153 154 155 156 157 158 1582 159 160 162 163 168 169 1691 1692")
            .split(QLatin1Char(' '));
    EXPECT_EQ(codes, expected);
    // A guarded control outside the order shares the code of one inside it, or a code the builder lists among
    // its own rights (the stock conversion's "重算库存"), so the roles editor offers every code a control needs.
    QSet<QString> listedCodes(codes.begin(), codes.end());
    TAppBuilder builder;
    QList<senvara::organisation::TRightsControlList *> lists;
    builder.CollectRights(lists);
    // Each list gives its codes as one string separated by semicolons. Skipping empty parts keeps
    // a stray separator from adding an empty code.
    for (const senvara::organisation::TRightsControlList *list : lists)
        for (const QString &code : list->AllCodes().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            listedCodes.insert(code);
    // A control passes if it has no code, if it is registered itself, or if its code is offered
    // through another control or the builder's lists.
    for (auto it = rightOf.cbegin(); it != rightOf.cend(); ++it)
        EXPECT_TRUE(it.value().isEmpty() || registered.contains(it.key()) || listedCodes.contains(it.value()))
            << it.key().toStdString();
}

TEST(ShellTables, AFormClassNoSlotNamesIsReported)
{
    // The two names differ only in their last letters and both factories return null, so the class
    // name alone decides which one is reported.
    RegisterModuleForm(QStringLiteral("TMatStorageFrom"), [](TDocumentMan &) { return nullptr; });
    RegisterModuleForm(QStringLiteral("TMatStorageForm"), [](TDocumentMan &) { return nullptr; });
    // The whole list is compared, so this also needs no other unplaced form to be registered in
    // the process at this point.
    EXPECT_EQ(UnplacedModuleForms(), QStringList{QStringLiteral("TMatStorageFrom")});
    // Registrations outlive the test body, so both are taken back; otherwise later tests in the
    // same process would see them.
    UnregisterModuleForm(QStringLiteral("TMatStorageFrom"));
    UnregisterModuleForm(QStringLiteral("TMatStorageForm"));
    EXPECT_TRUE(UnplacedModuleForms().isEmpty());
}

} // namespace
