/*
 * Sets up tree-list grids: saved or designed layout, sorting, column widths and the extra
 * context-menu items. PrepareTreeList drives the work, and what it does depends on the column
 * count and on the form found by walking up the grid's parents. It installs callbacks on the grid,
 * so later sorts, refits and popups come back into the functions here. Sorting by nodes and
 * sorting by keys share the column classification, the date stamp and the text key, which keeps
 * their orders in step. One shared TdxTreeListEx remembers the grid attached last and the current
 * decimal-settings name, so that name must be set for a grid before its places are read.
 */
#include "toolkit/GridSetup.h"

#include "platform/core/AnsiText.h"
#include "platform/core/ClassName.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ColumnLayout.h"
#include "toolkit/ExportColumns.h"
#include "util/Variants.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMetaProperty>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::toolkit {

namespace {

// The names are stored upper-cased, built once at the first call. A lookup has to upper-case its
// argument too, as IsDocumentFormClass does, or a name in mixed case is not found.
const QSet<QString> &documentForms()
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *n :
             {"TBudgetPlanForm", "TPurchaseRequisitionForm", "TPurchasePlanForm", "TPurchaseContractForm",
              "TMatStorageForm", "TMatsReturnForm", "TCollarMatForm", "TReturnMatForm", "TDirectInOutForm",
              "TAllocationMatForm", "TAllocationMatInForm", "TLossMatForm", "TPartyACollarMatForm", "TPartyAMatForm",
              "TPartyAMatsReturnForm", "TPartyAReturnMatForm", "TStockCountForm"})
            s.insert(QString::fromLatin1(n).toUpper());
        return s;
    }();
    return set;
}

// These captions are also the marks by which BuildPopupMenu recognises an item already in a menu.
// A menu built elsewhere with a different wording gets the standard item in addition to its own.
const QString kExportCaption = QStringLiteral("导出Excel");
const QString kColumnsCaption = QStringLiteral("列显示隐藏");
const QString kExportColumnsCaption = QStringLiteral("导出列设置");
const QString kDecimalCaption = QStringLiteral("小数点设置");
const QString kFindCaption = QStringLiteral("查找材料");

// Length of a text in GBK bytes: a Chinese character counts two.
int gbkLength(const QString &s)
{
    int n = 0;
    for (QChar c : s) {
        // The high half of a surrogate pair has already added two, so a character outside the
        // basic plane counts 2 and not 4. For example "金额12" gives 2 + 2 + 1 + 1 = 6.
        if (c.isLowSurrogate())
            continue;
        n += c.unicode() < 0x80 ? 1 : 2;
    }
    return n;
}

// Per-sort facts of the sorted column, so a sort of many rows classifies the column once.
struct SortKeyCache {
    const TdxTreeList *grid = nullptr;
    // Together with the null grid this start value makes the first comparison fill the cache
    // instead of trusting kind 0.
    quint64 generation = ~quint64(0);
    int column = -1;
    int kind = 0; // 0 text, 1 number, 2 date-time
    // The nodes are used as keys by address and are not owned. An address means something within
    // one sort, so both tables are emptied whenever the grid, the sort generation or the column
    // changes.
    QHash<const TdxTreeListNode *, QByteArray> texts;
    QHash<const TdxTreeListNode *, quint32> stamps;
};

// The number test comes first, so a column with tag 2 whose caption contains "数量" still sorts as a
// number.
int columnKind(TdxTreeListColumn *c)
{
    const QString cap = c->caption();
    if (c->tag() == 1 || cap.contains(QStringLiteral("数量")) || cap.contains(QStringLiteral("单价")) ||
        cap.contains(QStringLiteral("金额")))
        return 1;
    if (c->tag() == 2)
        return 2;
    return 0;
}

// DOS date-time: two-second steps; dates before 1980 all count as the same moment.
quint32 dosStamp(const QVariant &v)
{
    QDateTime dt;
    if (v.typeId() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else if (v.typeId() == QMetaType::QDate)
        dt = v.toDate().startOfDay();
    else
        dt = VarToDateTimeDef(v);
    // A value that gives no date takes the present moment and so sorts among today's rows.
    // CompareTreeListNodes keeps the stamp per node, which holds such a row's key steady during a
    // sort.
    if (!dt.isValid())
        dt = QDateTime::currentDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 1980)
        return 0;
    // The year has seven bits, so 2107 (1980 + 127) is the last one told apart and later years
    // share its number. The fields run from year down to seconds, so comparing the integers
    // compares the moments: 2024-03-05 10:30:41 packs 44, 3, 5, 10, 30 and 20, the same stamp as
    // 10:30:40.
    const quint32 year = quint32(std::min(d.year() - 1980, 127));
    return (year << 25) | (quint32(d.month()) << 21) | (quint32(d.day()) << 16) | (quint32(t.hour()) << 11) |
           (quint32(t.minute()) << 5) | quint32(t.second() / 2);
}

// Gives the sort key shared by CompareTreeListNodes and TreeListSortKey: " ab1" and "AB1 " both
// become "AB1". A change here moves both orders together.
QByteArray textKey(const QString &text)
{
    QByteArray b = ToGbk(text.trimmed());
    for (char &ch : b)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    return b;
}

} // namespace

bool IsDocumentFormClass(const QString &className)
{
    return documentForms().contains(className.toUpper());
}

bool IsFormObject(const QObject *o)
{
    if (!o)
        return false;
    if (o->isWidgetType()) {
        auto *w = static_cast<const QWidget *>(o);
        if (w->isWindow() || qobject_cast<const QDialog *>(w))
            return true;
    }
    // Reached by plain objects and by widgets that are not windows, such as a form embedded in a
    // page. The endings are compared with regard to case, so an upper-cased class name would not
    // match.
    const QString cls = ClassNameOf(o);
    return cls.endsWith(QLatin1String("Form")) || cls.endsWith(QLatin1String("Dlg")) ||
           cls.endsWith(QLatin1String("Dialog"));
}

QObject *OwningForm(TdxTreeList *grid)
{
    if (!grid)
        return nullptr;
    QObject *start = grid->view() ? static_cast<QObject *>(grid->view()) : grid;
    QObject *last = nullptr;
    for (QObject *o = start->parent(); o; o = o->parent()) {
        // The view may itself be a child of the grid. The grid is then passed over, so it cannot
        // be returned as the outermost parent either.
        if (o == grid)
            continue;
        if (IsFormObject(o))
            return o;
        last = o;
    }
    return last;
}

QString OwningFormClass(TdxTreeList *grid)
{
    QObject *f = OwningForm(grid);
    return f ? ClassNameOf(f).toUpper() : QString();
}

bool FormIsAdding(QObject *form)
{
    if (!form)
        return false;
    const QMetaObject *mo = form->metaObject();
    const int pi = mo->indexOfProperty("EditStatus");
    // property() also finds properties set at run time. Those have no index in the meta-object, so
    // pi is -1 and the value is judged as a string or a number below.
    const QVariant v = form->property("EditStatus");
    if (!v.isValid())
        return false;
    if (pi >= 0) {
        const QMetaProperty p = mo->property(pi);
        // An enum is matched by the name of its key, so the test holds whatever number the form
        // gives esAdd.
        if (p.isEnumType()) {
            const char *key = p.enumerator().valueToKey(v.toInt());
            return key && QByteArray(key) == "esAdd";
        }
    }
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("esAdd");
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok && i == 1; // esNone, esAdd, esAlter
}

// The answer can change during the life of a form: a 12-column grid on TStockCountForm gives false
// while browsing and true while EditStatus is esAdd.
bool UsesSavedLayout(TdxTreeList *grid)
{
    if (!grid)
        return false;
    if (grid->columnCount() < 10)
        return true;
    QObject *form = OwningForm(grid);
    if (FormIsAdding(form))
        return true;
    return !IsDocumentFormClass(ClassNameOf(form));
}

// The limit is 8 columns here but 10 in UsesSavedLayout. A grid of 8 or 9 columns on a document
// form therefore has a saved layout and header sorting, yet is not offered the column dialog.
bool IsDocumentGrid(TdxTreeList *grid)
{
    if (!grid || grid->columnCount() < 8)
        return false;
    const QString cls = OwningFormClass(grid);
    return IsDocumentFormClass(cls) || cls == QLatin1String("TSTOCKMATINFOFORM") ||
           cls == QLatin1String("TPROSTOCKMATINFOFORM");
}

void AttachGridTools(TdxTreeList *grid)
{
    TdxTreeListEx::Instance()->Attach(grid);
}

void PrepareTreeList(TdxTreeList *grid, bool useBandCaptions)
{
    if (!grid)
        return;
    if (UsesSavedLayout(grid))
        LoadColumnLayout(grid);
    else
        AttachGridTools(grid);
    grid->setOption(aoAutoCopySelectedToClipboard, false);
    if (UsesSavedLayout(grid)) {
        grid->setOptions(grid->options() | aoAutoSort | aoMultiSort | aoAnsiSort);
    } else {
        // The cast makes the complement an unsigned mask, so the three sort bits are cleared and
        // the other options stay. The loop after it also drops sort states the columns already
        // carry.
        grid->setOptions(grid->options() & ~unsigned(aoAutoSort | aoMultiSort | aoAnsiSort));
        for (int i = 0; i < grid->columnCount(); ++i)
            grid->column(i)->setSortState(TdxSortState::csNone);
    }
    grid->setOption(aoHotTrack, true);
    // A comparison the form installed itself is kept, and the sort key is then left alone as well.
    // The two describe one order, so replacing one by itself would let node sorts and key sorts
    // disagree.
    if (!grid->OnCompare) {
        grid->OnCompare = CompareTreeListNodes;
        grid->OnSortKey = TreeListSortKey;
    }
    // rows added later (typed, picked, imported) are fitted again by the grid's view
    grid->OnFitColumns = [useBandCaptions](TdxTreeList *g) { FitColumnWidths(g, useBandCaptions); };

    // The fit comes last, after any saved layout has been loaded, so it measures the columns that
    // are visible by then.
    FitColumnWidths(grid, useBandCaptions);
}

namespace {

// The longest texts of a column by their byte length, at most kMeasured of them: the ones worth measuring in
// pixels (a Chinese character is about twice as wide as a digit, as it is twice as long in bytes), so a grid of
// many rows is measured by a handful of texts.
class TLongestTexts {
public:
    static constexpr int kMeasured = 16;
    // Keeps the list ordered from longest to shortest. Once 16 texts are held, one no longer than
    // the last is turned away at once, so in a long column most rows of equal length cost just the
    // byte count.
    void Offer(const QString &text, int indent = 0)
    {
        const int length = gbkLength(text);
        if (m_items.size() == kMeasured && length <= m_items.back().length)
            return;
        // Finds the first shorter entry, so a text of equal length goes behind those already held:
        // offering 5 to lengths 8, 5, 3 gives 8, 5, 5, 3.
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item &x) { return x.length < length; });
        m_items.insert(it, Item{length, indent, text});
        if (m_items.size() > kMeasured)
            m_items.pop_back();
    }
    int LongestBytes() const { return m_items.empty() ? 0 : m_items.front().length; }
    int WidestPixels(const QFontMetrics &fm) const
    {
        int widest = 0;
        // The widest text need not be the first one, since pixel width depends on the glyphs and
        // on each text's own indentation.
        for (const Item &x : m_items)
            widest = std::max(widest, x.indent + fm.horizontalAdvance(x.text));
        return widest;
    }

private:
    struct Item {
        int length;
        // Pixels to the left of the text, added to its measured width but not counted in the byte
        // length that ranks it.
        int indent;
        QString text;
    };
    std::vector<Item> m_items;
};

// Every row of the grid, parents before their children.
template <typename Fn>
void ForEachNode(TdxTreeListNode *node, const Fn &fn)
{
    fn(node);
    for (int c = 0; c < node->count(); ++c)
        ForEachNode(node->item(c), fn);
}

// The top-level rows a fit measures: all of them up to kFitMeasuredRows; of a larger grid the first screens
// whole and the rest spread evenly over it, kFitMeasuredRows in all, so the cost of a fit does not grow with
// the grid.
std::vector<int> MeasuredRows(const TdxTreeList *grid)
{
    const int count = grid->count();
    std::vector<int> rows;
    rows.reserve(size_t(std::min(count, kFitMeasuredRows)));
    if (count <= kFitMeasuredRows) {
        for (int r = 0; r < count; ++r)
            rows.push_back(r);
        return rows;
    }
    constexpr int kHead = kFitMeasuredRows / 4;
    for (int r = 0; r < kHead; ++r)
        rows.push_back(r);
    const int spread = kFitMeasuredRows - kHead;
    // The step is above 1 because count exceeds kFitMeasuredRows, so no row is taken twice and the
    // last index stays below count. For 400,000 rows the head is 125 and the step about 1066.3,
    // giving rows 125, 1191, 2257 and so on up to 398,933.
    const double step = double(count - kHead) / spread;
    for (int i = 0; i < spread; ++i)
        rows.push_back(kHead + int(i * step));
    return rows;
}

} // namespace

void FitColumnWidths(TdxTreeList *grid, bool useBandCaptions)
{
    if (!grid)
        return;
    // Fonts exist only with a GUI application; without one the byte rule alone gives the widths.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    TdxTreeListView *view = grid->view();
    // Without a view the application font stands in, and without a GUI application a default QFont
    // that is not measured later.
    const QFont cellFont = view ? view->font() : (gui ? QGuiApplication::font() : QFont());
    const QFont headerFont = view && view->header() ? view->header()->font() : cellFont;
    const int indent = view && view->treeView() ? view->treeView()->indentation() : kTreeIndent;
    const bool tree = grid->hasChildRows();
    const std::vector<int> rows = MeasuredRows(grid);
    const bool sampled = int(rows.size()) < grid->count();
    std::vector<std::pair<TdxTreeListColumn *, int>> widths;

    for (int i = 0; i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        if (!c->isVisible())
            continue;
        QString header = c->caption().trimmed();
        if (grid->showBands() && useBandCaptions) {
            const QString bandCap = c->band() ? c->band()->caption().trimmed() : QString();
            // The longer of the two captions counts, and with equal lengths the band's. A caption
            // of 4 bytes under a band of 8 bytes is fitted to the band.
            header = gbkLength(header) > gbkLength(bandCap) ? header : bandCap;
        }
        // The byte rule: 7.6 pixels a byte, currency 8 pixels a character including the column total.
        TLongestTexts texts;
        int headerWidth, contentWidth;
        if (c->isCurrency()) {
            const bool sums = c->caption().contains(QStringLiteral("金额"));
            double total = 0;
            int longest = 0;
            // Amounts repeat down a column (prices, quantities): each value is formatted once.
            const QString format = c->displayFormat();
            QHash<double, QString> formatted;
            for (const int row : rows) {
                const double v = VarToFloatDef(grid->rowValue(row, i));
                QString text;
                // NaN is not equal even to itself, so the table would not find it again and would
                // gain an entry for each such row. Values that are not finite are therefore
                // formatted directly.
                if (!std::isfinite(v)) {
                    text = TdxTreeList::formatFloat(format, v);
                } else if (auto it = formatted.constFind(v); it != formatted.constEnd()) {
                    text = it.value();
                } else {
                    text = TdxTreeList::formatFloat(format, v);
                    formatted.insert(v, text);
                }
                longest = std::max(longest, int(text.size()));
                texts.Offer(text);
                if (sums)
                    total += v;
            }
            // A measured part of a large grid stands for the whole: its kept footer sum, or its share scaled up.
            if (sums && sampled)
                total = c->hasSummary() ? c->summaryValue() : total * grid->count() / double(rows.size());
            // For a sampled column without a summary the total is an estimate: 500 measured rows
            // out of 2,000 that sum to 300 stand for 1,200. A currency column without "金额" in its
            // caption adds nothing up, so its total here is 0.
            const QString totalText = TdxTreeList::formatFloat(QStringLiteral("0.000"), total);
            texts.Offer(totalText);
            headerWidth = 8 * gbkLength(header);
            contentWidth = 8 * std::max(longest, int(totalText.size()));
        } else {
            // Child rows count too (indented below their parent in the first column).
            for (const int row : rows) {
                // A grid without child rows is read by row index, which spares it the walk through
                // nodes.
                if (!tree) {
                    texts.Offer(grid->rowText(row, i).trimmed());
                    continue;
                }
                ForEachNode(grid->item(row), [&](TdxTreeListNode *n) {
                    texts.Offer(n->text(i).trimmed(), i == 0 ? (n->level() + 1) * indent : 0);
                });
            }
            // The product is cut to whole pixels: a header of 6 bytes gives 45, and a longest text
            // of 20 bytes gives 152.
            headerWidth = int(gbkLength(header) * 7.6);
            contentWidth = int(texts.LongestBytes() * 7.6);
        }
        // Measuring can widen what the byte rule gave but not narrow it, as both results go
        // through a maximum.
        if (gui) {
            // What the user must see: the header with its sort mark, and the longest values whole.
            headerWidth = std::max(headerWidth, QFontMetrics(headerFont).horizontalAdvance(header) + kHeaderExtra);
            int measured = texts.WidestPixels(QFontMetrics(cellFont)) + kCellPadding;
            if (c->kind() == TdxColumnKind::Button)
                measured += kButtonWidth;
            contentWidth = std::max(contentWidth, measured);
        }
        // Very long texts (remarks, rights lists) are cut at a sensible width; the user can widen the column.
        const int width = std::max(headerWidth, std::min(contentWidth, kMaxFittedColumnWidth));
        // The cap applies to the contents and not to the header: a 600-pixel remark under a
        // 100-pixel header gets 360, while a 400-pixel header keeps its 400.
        widths.emplace_back(c, std::max(width, 16)); // a column stays wide enough to be grabbed
    }
    // The widths go in together: a view lays its rows out once for them, not once per column.
    bool changed = false;
    {
        // The grid's signals are held back while the widths are set. The blocker must leave its
        // scope before layoutChanged is emitted below, or that signal would be swallowed too.
        const QSignalBlocker quiet(grid);
        for (const auto &[c, width] : widths)
            if (c->width() != width) {
                c->setWidth(width);
                changed = true;
            }
    }
    if (changed)
        Q_EMIT grid->layoutChanged();
}

// Sets compare to -1, 0 or 1 from the sorted column. When an argument is null or no column is
// sorted, compare keeps the value the caller put in.
void CompareTreeListNodes(TdxTreeList *grid, TdxTreeListNode *node1, TdxTreeListNode *node2, int &compare)
{
    if (!grid || !node1 || !node2)
        return;
    const int col = grid->sortedColumn();
    if (col < 0)
        return;
    TdxTreeListColumn *c = grid->column(col);
    static thread_local SortKeyCache cache;
    // keys are cached only within one sort of the grid (values cannot change while it runs)
    if (!grid->isSorting())
        cache.grid = nullptr;
    // Outside a sort this condition holds at each call, so a single comparison reads the present
    // values instead of keys left from an earlier sort.
    if (cache.grid != grid || cache.generation != grid->sortGeneration() || cache.column != col || !grid->isSorting()) {
        cache.grid = grid;
        cache.generation = grid->sortGeneration();
        cache.column = col;
        cache.kind = columnKind(c);
        cache.texts.clear();
        cache.stamps.clear();
    }
    TdxTreeListNode *a = node1, *b = node2;
    // Swapping the operands reverses the order for all three kinds at once, so the cases below are
    // written for ascending order.
    if (c->sortState() == TdxSortState::csDown)
        std::swap(a, b);
    switch (cache.kind) {
    case 1: {
        // The difference is cut to whole thousandths: 1.2345 against 1.2340 gives 0.5, cut to 0
        // and so equal, while 1.236 against 1.234 leaves a positive count and gives 1.
        const double diff = (VarToFloatDef(a->value(col)) - VarToFloatDef(b->value(col))) * 1000.0;
        const double cut = std::trunc(diff);
        compare = cut < 0 ? -1 : (cut > 0 ? 1 : 0);
        return;
    }
    case 2: {
        auto stamp = [&](TdxTreeListNode *n) {
            auto it = cache.stamps.find(n);
            if (it == cache.stamps.end())
                it = cache.stamps.insert(n, dosStamp(n->value(col)));
            return *it;
        };
        const quint32 x = stamp(a), y = stamp(b);
        compare = x < y ? -1 : (x > y ? 1 : 0);
        return;
    }
    default: {
        auto key = [&](TdxTreeListNode *n) -> const QByteArray & {
            auto it = cache.texts.find(n);
            if (it == cache.texts.end())
                it = cache.texts.insert(n, textKey(n->text(col)));
            return *it;
        };
        const QByteArray &x = key(a);
        const QByteArray &y = key(b);
        // memcmp compares unsigned bytes, so ASCII text comes before Chinese, whose first GBK byte
        // is above 0x7F. When the common part is equal the shorter key goes first, "AB" before
        // "ABC".
        const int r = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        compare = r != 0 ? (r < 0 ? -1 : 1) : (x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0));
        return;
    }
    }
}

// Fills a key from the value alone. It does not look at the column's sort state, so unlike the
// comparison of nodes it gives the same key for ascending and descending columns.
void TreeListSortKey(TdxTreeList *grid, int column, const QVariant &value, TdxSortKey &key)
{
    TdxTreeListColumn *c = grid ? grid->column(column) : nullptr;
    if (!c)
        return;
    switch (columnKind(c)) {
    case 1:
        key.isNumber = true;
        key.number = VarToFloatDef(value);
        return;
    case 2:
        key.isNumber = true;
        key.number = dosStamp(value);
        return;
    // There is no node to ask here, so the column turns the value into its display text before the
    // key is made.
    default: key.bytes = textKey(c->displayText(value)); return;
    }
}

// ---------------------------------------------------------------------------------------------------------------

TdxTreeListEx *TdxTreeListEx::Instance()
{
    // The instance is a child of the application object and is deleted with it. The QPointer then
    // becomes null, so a later call makes a new instance instead of returning a dead one.
    static QPointer<TdxTreeListEx> instance;
    if (!instance)
        instance = new TdxTreeListEx();
    return instance;
}

TdxTreeListEx::TdxTreeListEx() : QObject(QCoreApplication::instance()) {}

TdxTreeListEx::~TdxTreeListEx() = default;

void TdxTreeListEx::Attach(TdxTreeList *grid)
{
    // Attaching the same grid again, as a repeated set-up does, leaves the previous grid as it
    // was. A null grid still moves the current one to previous.
    if (grid != m_current) {
        m_previous = m_current;
        m_current = grid;
    }
    if (!grid)
        return;
    grid->OnContextPopup = [](TdxTreeList *g, const QPoint &pos, bool &handled) {
        TdxTreeListEx::Instance()->BuildPopupMenu(g, pos, handled);
    };
    // Must follow the change of m_current, which ApplyDecimals reads. It can end in Abort, and by
    // then the popup handler is already installed.
    ApplyDecimals();
}

QAction *TdxTreeListEx::addItem(QMenu *menu, const QString &caption, TdxTreeList *grid,
                                void (TdxTreeListEx::*handler)(QAction *))
{
    QAction *a = menu->addAction(caption);
    // Stored as a QObject pointer because GridOfItem reads exactly that type back before casting
    // it to the grid.
    a->setData(QVariant::fromValue<QObject *>(grid));
    // the item forgets a grid that goes away
    connect(grid, &QObject::destroyed, a, [a] { a->setData(QVariant()); });
    // The handler runs inside GuardUi, as DecimalItemClick can reach Abort through ReadDecimalRec.
    connect(a, &QAction::triggered, this, [this, a, handler] { GuardUi([&] { (this->*handler)(a); }); });
    return a;
}

// Runs at each popup on a menu that lasts, so every standard item is looked for before it is
// added. Otherwise the items would pile up with each right-click.
void TdxTreeListEx::BuildPopupMenu(TdxTreeList *sender, const QPoint &pos, bool &handled)
{
    Q_UNUSED(pos);
    Q_UNUSED(handled);
    if (!sender)
        return;
    QMenu *menu = sender->popupMenu();
    if (!menu) {
        // a menu of its own for a grid that has none: owned by its view, or freed with the grid
        menu = new QMenu(sender->view());
        if (!sender->view())
            connect(sender, &QObject::destroyed, menu, &QObject::deleteLater);
        m_createdMenu = menu;
        sender->setPopupMenu(menu);
    }
    bool hasExport = false, hasExportColumns = false, hasColumns = false, hasDecimal = false, hasFind = false;
    for (QAction *a : menu->actions()) {
        // Mnemonic marks are taken out first, so "导出&Excel" still counts as the export item.
        const QString t = a->text().remove(QLatin1Char('&'));
        hasExport = hasExport || t.contains(kExportCaption);
        hasExportColumns = hasExportColumns || t.contains(kExportColumnsCaption);
        hasColumns = hasColumns || t.contains(kColumnsCaption);
        hasDecimal = hasDecimal || t.contains(kDecimalCaption);
        hasFind = hasFind || t.contains(kFindCaption);
    }
    // The action is checked at each popup, so an export installed after the first one brings its
    // item at the next.
    if (!hasExport && m_export)
        addItem(menu, kExportCaption, sender, &TdxTreeListEx::ExportItemClick);
    // which columns the export writes and in which order: wherever the grid exports
    if (!hasExportColumns && (hasExport || m_export)) {
        QAction *a = menu->addAction(kExportColumnsCaption);
        a->setData(QVariant::fromValue<QObject *>(sender));
        connect(sender, &QObject::destroyed, a, [a] { a->setData(QVariant()); });
        connect(a, &QAction::triggered, this, [a] {
            GuardUi([a] {
                if (TdxTreeList *g = GridOfItem(a))
                    ShowExportColumnsDialog(g);
            });
        });
    }
    if (!hasColumns && !IsDocumentGrid(sender))
        addItem(menu, kColumnsCaption, sender, &TdxTreeListEx::ColumnsItemClick);
    if (!hasDecimal && HasDecimalProvider()) {
        // Replaces the shared name with that of the grid under the popup, which need not be the
        // grid attached last.
        m_decimalModule = GetDecimalModule(sender);
        if (!m_decimalModule.isEmpty())
            addItem(menu, kDecimalCaption, sender, &TdxTreeListEx::DecimalItemClick);
    }
    if (!hasFind && m_findMaterial)
        addItem(menu, kFindCaption, sender, &TdxTreeListEx::FindMaterialItemClick);
}

QString TdxTreeListEx::GetDecimalModule(TdxTreeList *grid) const
{
    if (!grid || grid->columnCount() < 8)
        return {};
    QObject *form = OwningForm(grid);
    if (!form || FormIsAdding(form))
        return {};
    const QString cls = ClassNameOf(form).toUpper();
    if (IsDocumentFormClass(cls))
        return {};
    return cls;
}

// Looks up the places under m_decimalModule, which the caller must have set for its grid. The
// result is read into a record of its own, so a failed lookup clears just rec.Name, and the empty
// name then leads to Abort.
void TdxTreeListEx::ReadDecimalRec(int showDialog, TDecimalRec &rec)
{
    TDecimalRec r;
    if (LookupDecimalRec(m_decimalModule, showDialog == 1, r)) {
        rec.Name = r.Name.isEmpty() ? m_decimalModule : r.Name;
        rec.Qty = r.Qty;
        rec.QtyTotal = r.QtyTotal;
        rec.Price = r.Price;
        rec.PriceTotal = r.PriceTotal;
        rec.Amount = r.Amount;
        rec.AmountTotal = r.AmountTotal;
    } else {
        rec.Name.clear();
    }
    if (rec.Name.isEmpty())
        Abort();
}

void TdxTreeListEx::ApplyDecimals()
{
    // With no current grid the name comes back empty, so a name left from an earlier grid is
    // cleared and nothing is applied.
    m_decimalModule = GetDecimalModule(m_current);
    if (m_decimalModule.isEmpty())
        return;
    TDecimalRec rec;
    ReadDecimalRec(0, rec);
    ApplyGridDecimalSettings(m_current, &rec);
}

TdxTreeList *TdxTreeListEx::GridOfItem(QAction *item)
{
    if (!item)
        return nullptr;
    // Once the grid is destroyed the item's data is an empty QVariant, which yields a null pointer
    // here and makes the click handlers do nothing.
    return qobject_cast<TdxTreeList *>(item->data().value<QObject *>());
}

void TdxTreeListEx::ExportItemClick(QAction *item)
{
    if (TdxTreeList *g = GridOfItem(item); g && m_export)
        m_export(g);
}

void TdxTreeListEx::ColumnsItemClick(QAction *item)
{
    if (TdxTreeList *g = GridOfItem(item))
        ShowColumnDialog(g);
}

void TdxTreeListEx::DecimalItemClick(QAction *item)
{
    TdxTreeList *g = GridOfItem(item);
    if (!g)
        return;
    // The name is worked out again at the click, because another popup or Attach may have changed
    // it since, or the form may have begun adding, in which case it is empty and nothing happens.
    m_decimalModule = GetDecimalModule(g);
    if (m_decimalModule.isEmpty())
        return;
    TDecimalRec rec;
    ReadDecimalRec(1, rec);
    ApplyGridDecimalSettings(g, &rec);
}

void TdxTreeListEx::FindMaterialItemClick(QAction *item)
{
    if (TdxTreeList *g = GridOfItem(item); g && m_findMaterial)
        m_findMaterial(g);
}

} // namespace senvara::toolkit
