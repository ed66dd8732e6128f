// A sheet of random rows, good ones and bad ones of every kind the row checks refuse, against an oracle written
// here: each save is refused with exactly the rows the oracle finds wrong in that pass (and one message per rule
// that some row fails, naming its first row); the bad rows deleted, the good ones are saved and generated, and the
// documents, their numbers, batches and quantities, the rows marked generated and the stock are what the oracle
// computes group by group (a group the modules refuse leaves nothing); the stock also equals the recalculation.
//
// The seed and the size are printed; SENVARA_QUICK_RANDOM_SEED and SENVARA_QUICK_RANDOM_ROWS choose others (the
// suite's size keeps the run to a few seconds per backend).
#include "QuickFixture.h"
#include "exchange/QuickRows.h"
#include "support/LedgerCheck.h"
#include "support/MasterData.h"

#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <iostream>

using namespace senvara;
using namespace senvara::exchange;
using senvara::platform::TdxTreeListNode;
using namespace quicktest;

namespace {

// What is wrong with a bad row, each refused by one rule; the pass that finds it.
enum class Fault {
    None,
    NoKind, // pass 0: the kinds
    NoMaterial,
    UnknownMaterial, // pass 1: the materials
    NoDate,
    FutureDate,
    NoDepot,
    UnknownDepot,
    NoOrgNo,
    NoSupplier,
    SupplierNotMatched,
    UnknownSupplier,
    SupplierNameMismatch,
    NoRecipient,
    DepartmentOnly,
    NoHandler,
    QtyText,
    QtyZero,
    DirectNegative,
    QtyHuge,
    PriceText,
    PriceNegative,
    PriceHuge,
    TooWide,   // pass 2: the fields
    Duplicate, // pass 3: date, original number and material twice
};
constexpr int kFaults = int(Fault::Duplicate);

int PassOf(Fault f)
{
    if (f == Fault::None)
        return -1;
    if (f == Fault::NoKind)
        return 0;
    if (f == Fault::NoMaterial || f == Fault::UnknownMaterial)
        return 1;
    if (f == Fault::Duplicate)
        return 3;
    return 2;
}

// The field rules in the order the check says them, each with its words and the column it names (worked from the
// rules of the sheet, not read from the check).
struct FieldRule {
    QList<Fault> faults;
    QString message;
    QString column;
};
const QList<FieldRule> &FieldRules()
{
    static const QList<FieldRule> rules = {
        {{Fault::NoDate}, QStringLiteral("标记为红色的行，请输入日期！"), QStringLiteral("日期")},
        {{Fault::FutureDate},
         QStringLiteral("标记为红色的行，日期必须在1990-01-01至今天之间！"),
         QStringLiteral("日期")},
        {{Fault::NoDepot}, QStringLiteral("标记为红色的行，请选择仓库！"), QStringLiteral("仓库编号")},
        {{Fault::UnknownDepot},
         QStringLiteral("标记为红色的行，仓库编号不存在，请重新选择仓库！"),
         QStringLiteral("仓库编号")},
        {{Fault::NoOrgNo}, QStringLiteral("标记为红色的行，请输入原始单号！"), QStringLiteral("原始单号")},
        {{Fault::NoSupplier}, QStringLiteral("标记为红色的行，请选择供应商！"), QStringLiteral("供应商")},
        {{Fault::SupplierNotMatched},
         QStringLiteral("标记为红色的行，供应商没有对应到供应商信息，请点“对应供应商”或重新选择供应商！"),
         QStringLiteral("供应商")},
        {{Fault::UnknownSupplier},
         QStringLiteral("标记为红色的行，供应商不存在，请重新选择供应商！"),
         QStringLiteral("供应商")},
        {{Fault::SupplierNameMismatch},
         QStringLiteral("标记为红色的行，供应商名称与所选供应商不符，请重新选择供应商或对应供应商！"),
         QStringLiteral("供应商")},
        {{Fault::NoRecipient, Fault::DepartmentOnly},
         QStringLiteral("标记为红色的行，请选择领料人！"),
         QStringLiteral("领料人")},
        {{Fault::NoHandler}, QStringLiteral("标记为红色的行，请选择经办人！"), QStringLiteral("经办人")},
        {{Fault::QtyText}, QStringLiteral("标记为红色的行，数量必须是数字！"), QStringLiteral("数量")},
        {{Fault::QtyZero}, QStringLiteral("标记为红色的行，数量不能为0！"), QStringLiteral("数量")},
        {{Fault::DirectNegative}, QStringLiteral("标记为红色的行，直进直出的数量不能为负数！"), QStringLiteral("数量")},
        {{Fault::QtyHuge}, QStringLiteral("标记为红色的行，数量超出范围！"), QStringLiteral("数量")},
        {{Fault::PriceText}, QStringLiteral("标记为红色的行，单价必须是数字！"), QStringLiteral("单价")},
        {{Fault::PriceNegative}, QStringLiteral("标记为红色的行，单价不能为负数！"), QStringLiteral("单价")},
        {{Fault::PriceHuge}, QStringLiteral("标记为红色的行，单价超出范围！"), QStringLiteral("单价")},
        {{Fault::TooWide}, QStringLiteral("标记为红色的行，“品牌”不能超过50个字符！"), QStringLiteral("品牌")},
    };
    return rules;
}

// One row of the random sheet as the test made it.
struct RandomRow {
    int tag = 0;
    int day = 0; // 2024-03-01 + day
    int orgNo = 0;
    int material = 0; // 0: the direct in-out material
    QString kinds;    // "R", "C", "RC", "Z", "" (no kind)
    double qty = 0;
    int supplier = 0;
    Fault fault = Fault::None;
    QDate Date() const { return QDate(2024, 3, 1).addDays(day); }
    QString OrgNo() const { return QStringLiteral("P%1").arg(orgNo, 2, 10, QLatin1Char('0')); }
};

constexpr int kMaterials = 40; // material 0 moves only through direct in-out documents
constexpr int kOrgNos = 8;

QString MaterialId(int i)
{
    return QStringLiteral("QUICKRANDOM%1").arg(i, 5, 10, QLatin1Char('0'));
}
double MaterialPrice(int i)
{
    return 10 + 7.5 * i;
}

int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// The sheet the test writes, good and bad rows shuffled.
QList<RandomRow> MakeRows(QRandomGenerator &rng, int count, bool dateGroup)
{
    // room for the good rows: every (day, number, material) once
    const int days = std::max(10, count / 300);
    QList<RandomRow> rows;
    QSet<QString> taken; // date, original number, material of the good rows
    // each paper document (day, number) names one supplier and is of one kind, as a clerk's sheet is: a stock-in,
    // an issue, a stock-in issued at once, a return to store or a return to the supplier; its rows of the direct
    // in-out material are direct in-out rows
    struct Paper {
        int supplier;
        QString kinds;
        int sign;
    };
    QHash<int, Paper> papers;
    const auto key = [](const RandomRow &r) {
        return QStringLiteral("%1|%2|%3").arg(r.day).arg(r.orgNo).arg(r.material);
    };
    int tag = 0;
    const int good = count * 3 / 4;
    for (int tries = 0; rows.size() < good && tries < good * 20; ++tries) {
        RandomRow r;
        r.day = int(rng.bounded(days));
        r.orgNo = 1 + int(rng.bounded(kOrgNos));
        r.material = int(rng.bounded(kMaterials));
        if (taken.contains(key(r)))
            continue;
        const int paper = r.day * 100 + r.orgNo;
        if (!papers.contains(paper)) {
            const int pick = int(rng.bounded(100));
            const Paper p = pick < 50   ? Paper{0, QStringLiteral("R"), 1}
                            : pick < 75 ? Paper{0, QStringLiteral("C"), 1}
                            : pick < 85 ? Paper{0, QStringLiteral("RC"), 1}
                            : pick < 93 ? Paper{0, QStringLiteral("C"), -1}
                                        : Paper{0, QStringLiteral("R"), -1};
            papers.insert(paper, Paper{int(rng.bounded(2)), p.kinds, p.sign});
        }
        const Paper &p = papers.value(paper);
        r.supplier = p.supplier;
        if (r.material == 0) {
            r.kinds = QStringLiteral("Z");
            r.qty = 1 + int(rng.bounded(10));
        } else {
            r.kinds = p.kinds;
            r.qty = p.sign < 0                      ? -(1 + int(rng.bounded(3)))
                    : p.kinds == QLatin1String("R") ? 20 + int(rng.bounded(40))
                                                    : 1 + int(rng.bounded(10));
        }
        taken.insert(key(r));
        r.tag = ++tag;
        rows << r;
    }
    const QList<RandomRow> goodRows = rows;
    while (rows.size() < count) {
        RandomRow r = goodRows.at(int(rng.bounded(int(goodRows.size()))));
        r.tag = ++tag;
        r.fault = Fault(1 + int(rng.bounded(kFaults)));
        if (dateGroup && r.fault == Fault::NoOrgNo)
            r.fault = Fault::NoDate; // rows of one day are one document whatever their number: none is asked for
        if (r.fault == Fault::DirectNegative) {
            r.material = 0;
            r.kinds = QStringLiteral("Z");
        }
        if (r.fault == Fault::NoRecipient || r.fault == Fault::DepartmentOnly)
            r.kinds = QStringLiteral("C");
        if (r.fault == Fault::NoHandler) {
            r.kinds = QStringLiteral("R");
            r.qty = std::abs(r.qty);
        }
        if (r.fault == Fault::NoSupplier || r.fault == Fault::SupplierNotMatched || r.fault == Fault::UnknownSupplier ||
            r.fault == Fault::SupplierNameMismatch)
            r.kinds = QStringLiteral("R");
        rows << r;
    }
    // shuffled (Fisher-Yates with the test's generator)
    for (qsizetype i = rows.size() - 1; i > 0; --i)
        rows.swapItemsAt(i, qsizetype(rng.bounded(quint32(i + 1))));
    return rows;
}

class QuickRandomSheet : public QuickFixture {
protected:
    void Fill(TdxTreeListNode *n, const RandomRow &r)
    {
        const QString supplier = r.supplier == 0 ? Seed::Supplier : Seed::OtherSupplier;
        n->setValue(qcZJZCD, r.kinds.contains(QLatin1Char('Z')));
        n->setValue(qcRKD, r.kinds.contains(QLatin1Char('R')) || r.kinds.contains(QLatin1Char('Z')));
        n->setValue(qcCKD, r.kinds.contains(QLatin1Char('C')) || r.kinds.contains(QLatin1Char('Z')));
        n->setValue(qcDate, r.Date());
        n->setValue(qcOrgRecNo, r.OrgNo());
        n->setValue(qcSupplier, supplier);
        n->setValue(qcSupplierID, app().SupplierId(supplier));
        n->setValue(qcLLR, Seed::Employee);
        n->setValue(qcHandled, Seed::Employee);
        n->setValue(qcLibNo, Seed::Depot);
        n->setValue(qcResID, MaterialId(r.material));
        n->setValue(qcResNo, QString(MaterialId(r.material) + QStringLiteral("-NO")));
        n->setValue(qcResName, QString(QStringLiteral("材料") + MaterialId(r.material)));
        n->setValue(qcQty, r.qty);
        n->setValue(qcPrice, MaterialPrice(r.material));
        n->setValue(qcResRemark, QStringLiteral("T%1").arg(r.tag));
        switch (r.fault) {
        case Fault::None:
        case Fault::Duplicate: break;
        case Fault::NoKind:
            for (int c : {qcZJZCD, qcRKD, qcCKD})
                n->setValue(c, false);
            break;
        case Fault::NoMaterial:
            for (int c : {qcResID, qcResNo})
                n->setValue(c, QString());
            break;
        case Fault::UnknownMaterial: n->setValue(qcResID, QStringLiteral("NOSUCHMATERIAL01")); break;
        case Fault::NoDate: n->setValue(qcDate, QString()); break;
        case Fault::FutureDate: n->setValue(qcDate, QDate::currentDate().addDays(3)); break;
        case Fault::NoDepot: n->setValue(qcLibNo, QString()); break;
        case Fault::UnknownDepot: n->setValue(qcLibNo, QStringLiteral("9999")); break;
        case Fault::NoOrgNo: n->setValue(qcOrgRecNo, QString()); break;
        case Fault::NoSupplier:
            n->setValue(qcSupplier, QString());
            n->setValue(qcSupplierID, QString());
            break;
        case Fault::SupplierNotMatched: n->setValue(qcSupplierID, QString()); break;
        case Fault::UnknownSupplier: n->setValue(qcSupplierID, QStringLiteral("NOSUCHSUPPLIER")); break;
        case Fault::SupplierNameMismatch:
            n->setValue(qcSupplier, r.supplier == 0 ? Seed::OtherSupplier : Seed::Supplier);
            break;
        case Fault::NoRecipient: n->setValue(qcLLR, QString()); break;
        case Fault::DepartmentOnly:
            n->setValue(qcLLR, QString());
            n->setValue(qcDepart, Seed::Department);
            break;
        case Fault::NoHandler: n->setValue(qcHandled, QString()); break;
        case Fault::QtyText: n->setValue(qcQty, QStringLiteral("十吨")); break;
        case Fault::QtyZero: n->setValue(qcQty, 0.0); break;
        case Fault::DirectNegative: n->setValue(qcQty, -3.0); break;
        case Fault::QtyHuge: n->setValue(qcQty, 2e9); break;
        case Fault::PriceText: n->setValue(qcPrice, QStringLiteral("四元")); break;
        case Fault::PriceNegative: n->setValue(qcPrice, -1.0); break;
        case Fault::PriceHuge: n->setValue(qcPrice, 2e9); break;
        case Fault::TooWide: n->setValue(qcBrand, QString(51, QLatin1Char('B'))); break;
        }
        RecalcQuickAmount(n);
    }
    // The test's tag of a grid row.
    static int TagOf(TdxTreeListNode *n) { return RowText(n, qcResRemark).mid(1).toInt(); }

    // The tags of the red rows.
    QSet<int> RedTags()
    {
        QSet<int> red;
        for (int i = 0; i < rows().count(); ++i)
            if (RowMarked(rows().item(i)))
                red.insert(TagOf(rows().item(i)));
        return red;
    }
};

TEST_P(QuickRandomSheet, BadRowsAreRefusedAndGoodRowsBecomeTheDocumentsAndStockTheOracleComputes)
{
    const quint32 seed = quint32(EnvInt("SENVARA_QUICK_RANDOM_SEED", 20261218));
    const int count = EnvInt("SENVARA_QUICK_RANDOM_ROWS", 2000);
    // the two options of the run turn with the seed (and the backend, so that the suite meets two of the four)
    const int options = int((seed + (GetParam() == testenv::Backend::PostgreSQL ? 1 : 0)) % 4);
    const bool dateGroup = options & 1, skipNegative = options & 2;
    std::cout << "random sheet: seed " << seed << ", " << count << " rows, 按时间分组 " << dateGroup
              << ", 数量负数不处理 " << skipNegative << std::endl;
    RecordProperty("seed", int(seed));
    QRandomGenerator rng(seed);

    QStringList ids;
    for (int i = 0; i < kMaterials; ++i)
        ids << MaterialId(i);
    testenv::StoreMaterials(app().Db(), ids);
    const QList<RandomRow> made = MakeRows(rng, count, dateGroup);
    QHash<int, RandomRow> byTag;
    for (const RandomRow &r : made)
        byTag.insert(r.tag, r);

    sheet().StartSheet({});
    man().Options.DateGroup = dateGroup;
    man().Options.SkipNegative = skipNegative;
    for (const RandomRow &r : made)
        Fill(man().AddRow(), r);
    ASSERT_EQ(rows().count(), made.size());

    // ---- the checks, pass by pass: the rows the oracle finds wrong, and nothing else, are red ----
    for (int pass = 0; pass <= 3; ++pass) {
        SCOPED_TRACE(pass);
        // the grid as it stands: rows by place, and the oracle's bad rows of this pass
        QList<TdxTreeListNode *> bad;
        QSet<int> badTags;
        for (int i = 0; i < rows().count(); ++i)
            if (PassOf(byTag.value(TagOf(rows().item(i))).fault) == pass) {
                bad << rows().item(i);
                badTags.insert(TagOf(rows().item(i)));
            }
        if (bad.isEmpty())
            continue;
        const document::TDocResult r = sheet().Save();
        ASSERT_FALSE(r.IsDone()) << "the sheet saved with bad rows of pass " << pass;
        const auto where = [](TdxTreeListNode *n, const QString &column) {
            return QStringLiteral("第%1行“%2”").arg(n->index() + 1).arg(column);
        };
        if (pass == 0) {
            EXPECT_EQ(RedTags(), badTags);
            EXPECT_EQ(r.text, QStringLiteral("标记为红色的行，需要勾选生成单据的类型！\r\n") +
                                  where(bad.first(), QStringLiteral("生成入库")));
        } else if (pass == 1) {
            EXPECT_EQ(RedTags(), badTags);
            EXPECT_EQ(r.text, QStringLiteral("标记为红色的行，需要重新从材料库选择！\r\n") +
                                  where(bad.first(), QStringLiteral("材料编号")));
        } else if (pass == 2) {
            EXPECT_EQ(RedTags(), badTags);
            QStringList said;
            for (const FieldRule &rule : FieldRules())
                for (TdxTreeListNode *n : bad)
                    if (rule.faults.contains(byTag.value(TagOf(n)).fault)) {
                        said << rule.message + QStringLiteral("\r\n") + where(n, rule.column);
                        break;
                    }
            EXPECT_EQ(r.text, said.join(QStringLiteral("\r\n")));
        } else {
            // the first row whose date, original number and material came before, and that earlier row, are red
            QHash<QString, TdxTreeListNode *> seen;
            QSet<int> red;
            TdxTreeListNode *second = nullptr;
            for (int i = 0; i < rows().count() && !second; ++i) {
                const RandomRow &x = byTag.value(TagOf(rows().item(i)));
                const QString k = QStringLiteral("%1|%2|%3").arg(x.day).arg(x.orgNo).arg(x.material);
                if (TdxTreeListNode *first = seen.value(k)) {
                    second = rows().item(i);
                    red = {TagOf(first), TagOf(second)};
                } else {
                    seen.insert(k, rows().item(i));
                }
            }
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(RedTags(), red);
            EXPECT_EQ(r.text, QStringLiteral("标记为红色的行，日期，原始单号，材料都相同！\r\n") +
                                  where(second, QStringLiteral("材料编号")));
        }
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 0);
        // 删除行 on the bad rows of the pass
        rows().clearSelection();
        for (TdxTreeListNode *n : bad)
            n->setSelected(true);
        man().DeleteSelectedRows();
    }
    ASSERT_TRUE(sheet().Save().IsDone());

    // ---- the oracle: the good rows in the order the sheet keeps them, grouped, group by group ----
    struct Stored {
        RandomRow row;
        int seq;
    };
    QList<Stored> good;
    for (const QVariantList &v : app().Rows(QStringLiteral("SELECT RESREMARK, SEQ FROM tbQuickDataDetail")))
        good << Stored{byTag.value(v.value(0).toString().mid(1).toInt()), v.value(1).toInt()};
    int goodMade = 0;
    for (const RandomRow &r : made)
        goodMade += r.fault == Fault::None ? 1 : 0;
    ASSERT_EQ(good.size(), goodMade);
    std::sort(good.begin(), good.end(), [](const Stored &a, const Stored &b) {
        return std::tuple(a.row.day, a.row.OrgNo(), a.seq) < std::tuple(b.row.day, b.row.OrgNo(), b.seq);
    });
    QList<QList<RandomRow>> groups;
    QHash<QString, int> groupOf;
    QSet<int> leftOut; // the negative rows the run does not handle
    for (const Stored &s : good) {
        if (skipNegative && s.row.qty < 0) {
            leftOut.insert(s.row.tag);
            continue;
        }
        const QString k =
            QStringLiteral("%1|%2|%3").arg(s.row.day).arg(s.row.supplier).arg(dateGroup ? QString() : s.row.OrgNo());
        if (!groupOf.contains(k)) {
            groupOf.insert(k, int(groups.size()));
            groups.append(QList<RandomRow>());
        }
        groups[groupOf.value(k)] << s.row;
    }
    // the documents: number -> (kind column value, material -> quantity); batches of the stock-ins by number
    struct Doc {
        int kind;
        QMap<QString, double> lines;
    };
    QMap<QString, Doc> inLib, outLib, direct;
    QMap<QString, QString> batchOf;
    QHash<QString, int> serial, batchSerial;
    QVector<double> stock(kMaterials, 0), issued(kMaterials, 0);
    QSet<int> generated, refused;
    for (const QList<RandomRow> &group : groups) {
        const QVector<double> stockBefore = stock, issuedBefore = issued;
        const QHash<QString, int> serialBefore = serial, batchBefore = batchSerial;
        const QDate date = group.first().Date();
        const QString day = date.toString(QStringLiteral("yyyyMMdd"));
        QMap<QString, Doc> in, out, dir;
        QMap<QString, QString> batches;
        const auto number = [&](const char *code) -> QString {
            const QString stem = Seed::ProPrefix + QString::fromLatin1(code) + day;
            return stem + QString::number(++serial[stem]).rightJustified(3, QLatin1Char('0'));
        };
        const auto batch = [&]() -> QString {
            return day + QString::number(++batchSerial[day]).rightJustified(3, QLatin1Char('0'));
        };
        bool ok = true;
        // the documents in the order they are written: stock-in, direct in-out, issue, return to store, return to
        // the supplier
        const auto rowsOf = [&](const std::function<bool(const RandomRow &)> &take) {
            QList<RandomRow> list;
            for (const RandomRow &r : group)
                if (take(r))
                    list << r;
            return list;
        };
        const QList<RandomRow> stockIns = rowsOf([](const RandomRow &r) { return r.kinds.contains('R') && r.qty > 0; });
        const QList<RandomRow> directs = rowsOf([](const RandomRow &r) { return r.kinds == QLatin1String("Z"); });
        const QList<RandomRow> issues = rowsOf([](const RandomRow &r) { return r.kinds.contains('C') && r.qty > 0; });
        const QList<RandomRow> backs = rowsOf([](const RandomRow &r) { return r.kinds.contains('C') && r.qty < 0; });
        const QList<RandomRow> returns = rowsOf([](const RandomRow &r) { return r.kinds.contains('R') && r.qty < 0; });
        if (!stockIns.isEmpty()) {
            const QString no = number("RK");
            Doc &d = in[no];
            d.kind = 1;
            batches.insert(no, batch());
            for (const RandomRow &r : stockIns) {
                d.lines[MaterialId(r.material)] += r.qty;
                stock[r.material] += r.qty;
            }
        }
        if (!directs.isEmpty()) {
            const QString no = number("ZJZC");
            Doc &d = dir[no];
            d.kind = 0;
            batches.insert(no + QStringLiteral("_IN"), batch());
            for (const RandomRow &r : directs)
                d.lines[MaterialId(r.material)] += r.qty;
        }
        if (!issues.isEmpty()) {
            Doc &d = out[number("CK")];
            d.kind = 1;
            for (const RandomRow &r : issues) {
                ok = ok && stock[r.material] >= r.qty - 1e-9;
                d.lines[MaterialId(r.material)] += r.qty;
                stock[r.material] -= r.qty;
                issued[r.material] += r.qty;
            }
        }
        if (ok && !backs.isEmpty()) {
            Doc &d = out[number("FK")];
            d.kind = 2;
            for (const RandomRow &r : backs) {
                ok = ok && issued[r.material] >= -r.qty - 1e-9;
                d.lines[MaterialId(r.material)] += -r.qty;
                stock[r.material] += -r.qty;
                issued[r.material] -= -r.qty;
            }
        }
        if (ok && !returns.isEmpty()) {
            Doc &d = in[number("TH")];
            d.kind = 2;
            for (const RandomRow &r : returns) {
                ok = ok && stock[r.material] >= -r.qty - 1e-9;
                d.lines[MaterialId(r.material)] += -r.qty;
                stock[r.material] -= -r.qty;
            }
        }
        QSet<int> tags;
        for (const RandomRow &r : group)
            tags.insert(r.tag);
        if (!ok) {
            stock = stockBefore;
            issued = issuedBefore;
            serial = serialBefore;
            batchSerial = batchBefore;
            refused.unite(tags);
            continue;
        }
        generated.unite(tags);
        inLib.insert(in);
        outLib.insert(out);
        direct.insert(dir);
        batchOf.insert(batches);
    }

    // ---- the run ----
    const TQuickRunResult r = Generate();
    EXPECT_EQ(r.Steps, int(groups.size()));
    EXPECT_EQ(r.Done + int(r.Failures.size()), int(groups.size()));

    // the documents the database holds, as the oracle has them
    const auto read = [&](const QString &headers, const QString &lines) {
        QMap<QString, Doc> docs;
        for (const QVariantList &v : app().Rows(headers))
            docs[v.value(0).toString().trimmed()].kind = v.value(1).toInt();
        for (const QVariantList &v : app().Rows(lines))
            docs[v.value(0).toString().trimmed()].lines[v.value(1).toString().trimmed()] += v.value(2).toDouble();
        return docs;
    };
    const auto same = [](const QMap<QString, Doc> &got, const QMap<QString, Doc> &want, const char *what) {
        EXPECT_EQ(got.keys(), want.keys()) << what;
        for (auto it = want.constBegin(); it != want.constEnd(); ++it) {
            const Doc g = got.value(it.key());
            EXPECT_EQ(g.kind, it->kind) << what << ' ' << it.key().toStdString();
            EXPECT_EQ(g.lines.keys(), it->lines.keys()) << what << ' ' << it.key().toStdString();
            for (auto l = it->lines.constBegin(); l != it->lines.constEnd(); ++l)
                EXPECT_NEAR(g.lines.value(l.key()), *l, 1e-6) << what << ' ' << it.key().toStdString();
        }
    };
    same(read(QStringLiteral("SELECT INLIBNO, KIND FROM tbInLib WHERE COALESCE(DIRECTINOUTNO,'')=''"),
              QStringLiteral("SELECT D.INLIBNO, D.RESID, D.QUANTITY FROM tbInLibDetail D, tbInLib H WHERE "
                             "H.INLIBNO=D.INLIBNO AND COALESCE(H.DIRECTINOUTNO,'')=''")),
         inLib, "stock-ins and returns to the supplier");
    same(read(QStringLiteral("SELECT OUTLIBNO, KIND FROM tbOutLib WHERE COALESCE(DIRECTINOUTNO,'')=''"),
              QStringLiteral("SELECT D.OUTLIBNO, D.RESID, D.QUANTITY FROM tbOutLibDetail D, tbOutLib H WHERE "
                             "H.OUTLIBNO=D.OUTLIBNO AND COALESCE(H.DIRECTINOUTNO,'')=''")),
         outLib, "issues and returns to store");
    same(read(QStringLiteral("SELECT INOUTNO, 0 FROM tbDirectInOut"),
              QStringLiteral("SELECT INOUTNO, RESID, QUANTITY FROM tbDirectInOutDetail")),
         direct, "direct in-out documents");
    QMap<QString, QString> batches;
    for (const QVariantList &v : app().Rows(QStringLiteral("SELECT INLIBNO, BATCHNO FROM tbInLib WHERE KIND=1")))
        batches.insert(v.value(0).toString().trimmed(), v.value(1).toString().trimmed());
    EXPECT_EQ(batches, batchOf);

    // the rows: generated with their group, the others named by the run and left as they were
    QSet<int> marked;
    for (const QVariantList &v : app().Rows(QStringLiteral("SELECT RESREMARK FROM tbQuickDataDetail WHERE SCDJ=1")))
        marked.insert(v.value(0).toString().mid(1).toInt());
    EXPECT_EQ(marked, generated);
    // the rows the run names are red, and they are rows of refused groups
    const QSet<int> red = RedTags();
    EXPECT_TRUE(refused.contains(red));
    EXPECT_EQ(red.isEmpty(), refused.isEmpty());
    EXPECT_EQ(int(r.Failures.size()) > 0, !refused.isEmpty());

    // the stock three ways: the oracle, the batch stock, the recalculation
    for (int m = 0; m < kMaterials; ++m)
        EXPECT_NEAR(app()
                        .Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbBatchStock WHERE PRONO=? AND "
                                              "RESID=?"),
                               {Seed::ProNo, MaterialId(m)})
                        .toDouble(),
                    stock[m], 1e-6)
            << MaterialId(m).toStdString();
    EXPECT_LEDGER_CONSISTENT(app().Db());
    EXPECT_FALSE(marked.intersects(leftOut));
    EXPECT_EQ(skipNegative, !leftOut.isEmpty());
    std::cout << "random sheet: " << good.size() << " good rows in " << groups.size() << " groups, "
              << inLib.size() + outLib.size() + direct.size() << " documents, " << refused.size()
              << " rows refused by the modules" << std::endl;
}

// Rows of one day are one group under 按时间分组: one material on two issue rows of the group is two lines of one
// issue, and the batch stock answers for both together. Worked by hand: 10 in on the 1st; 4 and 3 out on the 2nd
// (one issue of 7, 3 left); 2 and 2 on the 5th fit one at a time but not together: that group is refused whole.
TEST_P(QuickRandomSheet, OneMaterialOnTwoIssueRowsOfOneGroupTakesTheBatchStockForBoth)
{
    sheet().StartSheet({
        {"2024-03-01", "P001", Seed::Rebar, 10, 4000, "R"},
        {"2024-03-02", "P002", Seed::Rebar, 4, 4000, "C"},
        {"2024-03-02", "P003", Seed::Rebar, 3, 4000, "C"},
        {"2024-03-05", "P004", Seed::Rebar, 2, 4000, "C"},
        {"2024-03-05", "P005", Seed::Rebar, 2, 4000, "C"},
    });
    man().Options.DateGroup = true;
    ASSERT_TRUE(sheet().Save().IsDone());
    const TQuickRunResult r = Generate();
    EXPECT_EQ(r.Steps, 3);
    EXPECT_EQ(r.Done, 2);
    ASSERT_EQ(r.Failures.size(), 1);
    const QString issue = Seed::ProPrefix + QStringLiteral("CK20240302001");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLib")), 1);
    // the issue takes both rows' quantity from the one batch
    EXPECT_NEAR(
        app().Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbOutLibDetail WHERE OUTLIBNO=?"), {issue}).toDouble(), 7,
        1e-9);
    EXPECT_NEAR(
        app()
            .Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbBatchStock WHERE PRONO=? AND RESID=?"),
                   {Seed::ProNo, app().MaterialId(Seed::Rebar)})
            .toDouble(),
        3, 1e-9);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1")), 3);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickRandomSheet, testenv::AllBackends(), testenv::BackendName);

} // namespace
