// An editor's value reaches the grid's hooks only after the editor is gone: hooks that show a modal box (an
// event loop of its own, closed by the user's next Enter) or move the focus never meet a half-closed editor.
// Every way an edit ends is driven with real key and mouse events offscreen.
#include "platform/grid/TreeListView.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

// Qt warnings of the view ("commitData called with an editor that does not belong to this view", ...).
QStringList g_warnings;
void CollectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // the offscreen platform's own notes ("This plugin does not support ...") are no fault of the grid
    if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(QLatin1String("This plugin does not support")))
        g_warnings << text;
}

// A message box as the program shows one: modal, with its own event loop, closed by the user's next Enter.
void ShowModalHint(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    int tries = 0;
    QTimer enter;
    QObject::connect(&enter, &QTimer::timeout, &box, [&] {
        if (++tries > 200)
            box.done(QMessageBox::Ok); // never hang a test
        else if (box.isVisible())
            QTest::keyClick(&box, Qt::Key_Return);
    });
    enter.start(5);
    box.exec();
}

struct LineGrid {
    TdxTreeListView view;
    TdxTreeList *grid = view.grid();
    QStringList edited; // "row:column=value" per OnEdited
    std::function<void(TdxTreeListNode *)> onEdited;
    LineGrid()
    {
        grid->addColumn(QStringLiteral("材料"))->setWidth(120);
        for (const char *caption : {"数量", "单价"}) {
            TdxTreeListColumn *c = grid->addColumn(QString::fromUtf8(caption), TdxColumnKind::Currency);
            c->setDecimalPlaces(3);
            c->setWidth(100);
        }
        grid->setOption(aoEditing, true);
        for (int i = 0; i < 3; ++i) {
            TdxTreeListNode *n = grid->add();
            n->setValue(0, QStringLiteral("钢筋%1").arg(i));
            n->setValue(1, 0.0);
            n->setValue(2, 5.0);
        }
        grid->OnEdited = [this](TdxTreeList *, TdxTreeListNode *node, int column) {
            edited << QStringLiteral("%1:%2=%3").arg(node->index()).arg(column).arg(node->number(column));
            if (onEdited)
                onEdited(node);
        };
        view.resize(500, 300);
        view.show();
        view.activateWindow();
        QCoreApplication::processEvents();
    }
    // Opens the quantity cell of a row and types into its editor.
    QLineEdit *type(int row, const char *text)
    {
        EXPECT_TRUE(view.editCell(grid->item(row), 1));
        auto *editor = qobject_cast<QLineEdit *>(view.activeEditor());
        EXPECT_NE(editor, nullptr);
        if (editor) {
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromLatin1(text));
        }
        return editor;
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // as the main loop would
        }
    }
};

struct WarningScope {
    QtMessageHandler previous;
    WarningScope()
    {
        g_warnings.clear();
        previous = qInstallMessageHandler(CollectWarnings);
    }
    ~WarningScope() { qInstallMessageHandler(previous); }
};

} // namespace

// The line grid of a document: Enter walks to the next column (the key hook moves the focus) while the value
// just typed shows a hint; the user's second Enter closes the hint.
TEST(EditorCommit, EnterThatMovesTheFocusWhileTheEditedHookShowsAHint)
{
    WarningScope warnings;
    LineGrid g;
    g.grid->OnKeyPress = [](TdxTreeList *grid, QChar &key) {
        if (key == QLatin1Char('\r') && grid->focusedColumn() == 1) {
            grid->setFocusedColumn(2);
            key = QChar();
        }
    };
    g.onEdited = [](TdxTreeListNode *) { ShowModalHint(QStringLiteral("此批次材料库存数量不足！")); };
    QPointer<QLineEdit> editor = g.type(0, "26");
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    g.settle();
    EXPECT_EQ(g.edited, QStringList{"0:1=26"});
    EXPECT_EQ(g.grid->item(0)->number(1), 26);
    EXPECT_EQ(g.grid->focusedColumn(), 2);
    EXPECT_EQ(g.view.activeEditor(), nullptr);
    EXPECT_FALSE(editor); // closed and gone
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
    // the grid goes on working: the next cell takes typed keys
    QTest::keyClicks(g.view.treeView(), "7");
    ASSERT_NE(qobject_cast<QLineEdit *>(g.view.activeEditor()), nullptr);
    g.view.postEditor();
    EXPECT_EQ(g.grid->item(0)->number(2), 7);
}

// Every other way an edit ends, with a hook that shows a modal hint, moves the focus or rebuilds the rows.
TEST(EditorCommit, EveryWayAnEditEndsMeetsHooksThatShowHintsOrMoveTheFocus)
{
    struct Ending {
        const char *name;
        std::function<void(LineGrid &, QLineEdit *)> end;
    };
    const Ending endings[] = {
        {"Enter", [](LineGrid &, QLineEdit *e) { QTest::keyClick(e, Qt::Key_Return); }},
        {"Tab", [](LineGrid &, QLineEdit *e) { QTest::keyClick(e, Qt::Key_Tab); }},
        {"click on another row",
         [](LineGrid &g, QLineEdit *) {
             QTest::mouseClick(g.view.treeView()->viewport(), Qt::LeftButton, {},
                               g.view.cellRect(g.grid->item(2), 0).center());
         }},
        {"post from code", [](LineGrid &g, QLineEdit *) { g.view.postEditor(); }},
        {"focus moved by code",
         [](LineGrid &g, QLineEdit *) {
             g.grid->setFocusedNode(g.grid->item(1));
             g.grid->setFocusedColumn(2);
         }},
    };
    struct Hook {
        const char *name;
        std::function<void(LineGrid &, TdxTreeListNode *)> run;
    };
    const Hook hooks[] = {
        {"hint", [](LineGrid &, TdxTreeListNode *) { ShowModalHint(QStringLiteral("提示")); }},
        {"hint then refocus",
         [](LineGrid &g, TdxTreeListNode *) {
             ShowModalHint(QStringLiteral("提示"));
             g.grid->setFocusedNode(g.grid->item(1));
             g.grid->setFocusedColumn(1);
         }},
        {"refocus then hint",
         [](LineGrid &g, TdxTreeListNode *) {
             g.grid->setFocusedNode(g.grid->item(2));
             ShowModalHint(QStringLiteral("提示"));
         }},
        {"rows split while a hint shows",
         [](LineGrid &g, TdxTreeListNode *node) {
             TdxTreeListNode *copy = g.grid->insert(node->index() + 1);
             copy->setValues(node->values());
             ShowModalHint(QStringLiteral("提示"));
         }},
        {"rows rebuilt",
         [](LineGrid &g, TdxTreeListNode *node) {
             const QVector<QVariant> values = node->values();
             g.grid->clearNodes();
             g.grid->add()->setValues(values);
             ShowModalHint(QStringLiteral("提示"));
         }},
    };
    for (const Ending &ending : endings)
        for (const Hook &hook : hooks) {
            SCOPED_TRACE(std::string(ending.name) + " / " + hook.name);
            WarningScope warnings;
            LineGrid g;
            g.onEdited = [&](TdxTreeListNode *node) { hook.run(g, node); };
            QPointer<QLineEdit> editor = g.type(0, "4.5");
            ASSERT_TRUE(editor);
            ending.end(g, editor);
            g.settle();
            // the typed value is announced once and first (Tab opens the next cell, which the hint's dialog
            // may close again: that cell is announced with its value unchanged)
            ASSERT_FALSE(g.edited.isEmpty());
            EXPECT_EQ(g.edited.first(), "0:1=4.5");
            EXPECT_EQ(g.edited.filter(QStringLiteral("=4.5")).size(), 1) << g.edited.join(' ').toStdString();
            EXPECT_EQ(g.grid->item(0)->number(1), 4.5);
            EXPECT_EQ(g.view.activeEditor(), nullptr);
            EXPECT_FALSE(editor);
            EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
        }
}

// Hooks called from inside an open editor: its button (a picker that writes the row and asks a question) and
// its text changing (an error box while the user types). The editor is not pulled away under them.
TEST(EditorCommit, HooksCalledFromInsideAnOpenEditor)
{
    WarningScope warnings;
    LineGrid g;
    TdxTreeListColumn *depot = g.grid->addColumn(QStringLiteral("仓库号"), TdxColumnKind::Button);
    depot->setWidth(100);
    depot->OnButtonClick = [&](TdxTreeList *, TdxTreeListNode *node, int column) {
        // the typed text was stored and announced before the picker runs
        EXPECT_EQ(node->text(column), "01");
        EXPECT_EQ(g.view.activeEditor(), nullptr);
        ShowModalHint(QStringLiteral("是否填写到全部明细？"));
        node->setValue(column, QStringLiteral("02"));
    };
    ASSERT_TRUE(g.view.editCell(g.grid->item(1), 3));
    QWidget *editor = g.view.activeEditor();
    ASSERT_NE(editor, nullptr);
    auto *edit = editor->findChild<QLineEdit *>();
    QTest::keyClicks(edit, "01");
    auto *button = editor->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    g.settle();
    EXPECT_EQ(g.grid->item(1)->text(3), "02"); // the picker's choice is not overwritten by the editor
    EXPECT_EQ(g.edited, QStringList{"1:3=1"});
    EXPECT_EQ(g.view.activeEditor(), nullptr);

    // an error box while typing (it may take the focus from the editor, which then wants to close): the editor
    // outlives the hook and what was typed is stored
    g.edited.clear();
    int boxes = 0;
    g.grid->OnEditChange = [&](TdxTreeList *, TdxTreeListNode *, int, const QString &) {
        if (boxes++ == 0)
            ShowModalHint(QStringLiteral("数据库连接失败"));
    };
    QPointer<QLineEdit> qty = g.type(2, "3");
    g.settle();
    g.view.postEditor();
    g.settle();
    EXPECT_FALSE(qty);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(g.edited, QStringList{"2:1=3"});
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
}

// A day typed into a date cell's editor is the day stored, on an empty cell and over a day it held, whether Enter or
// Tab ends the edit; an empty cell opened and left stays empty, a day deleted empties the cell, and a text that is no
// day leaves the cell as it was.
TEST(EditorCommit, ADayTypedIntoADateCellIsStored)
{
    const struct {
        QVariant held;
        const char *typed; // nullptr: no key; "\b": the day deleted
        Qt::Key commit;
        QDate stored; // null: the cell empty
    } cases[] = {
        {QVariant(), "2024-03-01", Qt::Key_Return, QDate(2024, 3, 1)},
        {QVariant(), "2024-03-01", Qt::Key_Tab, QDate(2024, 3, 1)},
        {QDate(2023, 5, 6), "2024-11-30", Qt::Key_Return, QDate(2024, 11, 30)},
        {QStringLiteral("2023-05-06"), "2025-01-02", Qt::Key_Tab, QDate(2025, 1, 2)},
        {QDate(2023, 5, 6), "2024-3-9", Qt::Key_Return, QDate(2024, 3, 9)},
        {QVariant(), nullptr, Qt::Key_Return, QDate()},
        {QDate(2023, 5, 6), nullptr, Qt::Key_Tab, QDate(2023, 5, 6)},
        {QDate(2023, 5, 6), "\b", Qt::Key_Return, QDate()},
        {QDate(2023, 5, 6), "2024-13-40", Qt::Key_Return, QDate(2023, 5, 6)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(nothing typed)");
        TdxTreeListView view;
        TdxTreeList *grid = view.grid();
        grid->addColumn(QStringLiteral("材料"))->setWidth(120);
        grid->addColumn(QStringLiteral("开始日期"), TdxColumnKind::Date)->setWidth(120);
        grid->addColumn(QStringLiteral("备注"))->setWidth(120);
        grid->setOption(aoEditing, true);
        TdxTreeListNode *node = grid->add();
        node->setValue(0, QStringLiteral("钢筋"));
        node->setValue(1, c.held);
        view.resize(500, 300);
        view.show();
        view.activateWindow();
        QCoreApplication::processEvents();
        ASSERT_TRUE(view.editCell(node, 1));
        QWidget *editor = view.activeEditor();
        ASSERT_NE(editor, nullptr);
        if (c.typed && QByteArray(c.typed) == "\b")
            QTest::keyClick(editor, Qt::Key_Backspace);
        else if (c.typed)
            QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, c.commit);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(node->value(1).toDate(), c.stored) << node->text(1).toStdString();
        EXPECT_EQ(node->value(1).isNull() || node->text(1).isEmpty(), c.stored.isNull()) << node->text(1).toStdString();
    }
}
