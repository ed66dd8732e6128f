// A randomized replay of payment work (fixed seed) over stock-ins, returns, other fees, supplier opening
// balances and advances (used by negative lines): new payments and receipts, edits that change, remove and add
// lines, approvals, taking approval back, deletions, and refused work (over-payments, payments that would leave a
// document paid the other way than its total, edits and deletions of approved payments). Advances and opening
// balances come and go meanwhile: new ones, amounts raised and lowered (refused below what payments used of them)
// and deletions (refused while a payment line names them). The test keeps its own account of every payment it
// made and of every advance's and opening balance's amount; after every committed step each paid document's own
// paid amount equals that account and the sum of the stored lines (read with the test's own SQL), every advance's
// remaining amount is its amount less what the account used of it, no document is paid beyond its total or
// below 0, no line leaves a balance of the wrong sign, and every header's sums are those of its lines.
#include "PaymentProof.h"
#include "finance/ProofRecMan.h"
#include "finance/SupplierBooksReg.h"
#include "support/StockReplay.h"

#include <QMap>
#include <cmath>
#include <random>

using namespace senvara;
using namespace senvara::finance;
using namespace financetest;
using testenv::Backend;
using Outcome = testenv::StockReplay::Outcome;

namespace {

double Cents(double v)
{
    return std::round(v * 100) / 100;
}

bool NegativeKind(TargetKind kind)
{
    return kind == TargetKind::Return || kind == TargetKind::Advance;
}

// The test's own account of the payments it made: per payment its approval state and, per paid document, the
// amount and discount as typed (negative for returns).
struct Account {
    struct Payment {
        int audit = praNone;
        int kind = prkPayment;    // a payment or a receipt
        QMap<QString, Pay> lines; // by paid document
    };
    QMap<QString, Payment> payments;

    // What the payments pay on a document, positive.
    double Paid(const Target &t) const
    {
        double sum = 0;
        for (const Payment &p : payments)
            if (p.lines.contains(t.no))
                sum += p.lines[t.no].amount + p.lines[t.no].discount;
        return NegativeKind(t.kind) ? -sum : sum;
    }
    // What is left to pay on a document apart from one payment's lines.
    double Left(const Target &t, const QString &except = QString()) const
    {
        double sum = 0;
        for (auto it = payments.begin(); it != payments.end(); ++it)
            if (it.key() != except && it->lines.contains(t.no))
                sum += it->lines[t.no].amount + it->lines[t.no].discount;
        return t.total - (NegativeKind(t.kind) ? -sum : sum);
    }
    // Whether any payment has a line on the document (a line cleared by taking approval back counts).
    bool Named(const QString &no) const
    {
        for (const Payment &p : payments)
            if (p.lines.contains(no))
                return true;
        return false;
    }
    QStringList Open(bool approved) const
    {
        QStringList out;
        for (auto it = payments.begin(); it != payments.end(); ++it)
            if ((it->audit == praApproved) == approved)
                out << it.key();
        return out;
    }
};

class PaymentReplay : public ::testing::TestWithParam<Backend> {};

TEST_P(PaymentReplay, PaidAmountsAlwaysEqualTheStoredLines)
{
    PaymentProof p(GetParam());
    SENVARA_REQUIRE_DB(p.database());
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    const int steps = GetParam() == Backend::SQLite ? 500 : 150;

    const struct {
        TargetKind kind;
        const char *no;
        double total;
    } documents[] = {
        {TargetKind::StockIn, "RK1", 1000},     {TargetKind::StockIn, "RK2", 800.5},
        {TargetKind::StockIn, "RK3", 120},      {TargetKind::StockIn, "RK4", 2400},
        {TargetKind::Return, "TH1", 300},       {TargetKind::Return, "TH2", 75.25},
        {TargetKind::OtherFee, "QTF-1", 400},   {TargetKind::OtherFee, "QTF-2", 650},
        {TargetKind::Opening, "GYSQCZ-1", 700}, {TargetKind::Opening, "GYSQCZ-2", 250},
        {TargetKind::Voucher, "FYPZ-1", 520},   {TargetKind::Voucher, "FYPZ-2", 180.4},
        {TargetKind::Voucher, "FYPZ-3", 95},
    };
    for (const auto &d : documents)
        p.Add(d.kind, QString::fromLatin1(d.no), d.total);
    // advances: payment documents of their own (numbered by the manager), used by negative lines
    for (double amount : {900.0, 350.75})
        p.Add(TargetKind::Advance, QString(), amount);
    // the documents as they are now (advances and opening balances come and go)
    const QList<Target> &targets = p.Targets();
    ASSERT_EQ(targets.size(), int(std::size(documents)) + 2);
    const auto countOf = [&](TargetKind kind) {
        return int(std::count_if(targets.cbegin(), targets.cend(), [kind](const Target &t) { return t.kind == kind; }));
    };
    ASSERT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE KIND=3")).toInt(), 2);
    TSupplierBooksRegMan openings(nullptr, p.db());
    TProofRecMan vouchers(nullptr, p.db());

    Account account;
    testenv::StockReplay replay(p.db(), 20261215u);
    replay.CheckLedger(false); // payments move no stock
    std::mt19937 &rng = replay.Rng();
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    auto chance = [&](int percent) { return pick(100) < percent; };

    // A line for a document: an amount within what is left (a return's negative), now and then a discount, and
    // now and then more than is left (the manager must refuse it). Nothing when the document has nothing left.
    auto randomLine = [&](const Target &t, const QString &payment, bool &over) -> std::optional<Pay> {
        const double left = account.Left(t, payment);
        if (left < 1)
            return std::nullopt;
        double part = Cents(left * (0.1 + 0.9 * std::uniform_real_distribution<double>(0, 1)(rng)));
        double discount = 0;
        if (chance(20)) {
            discount = Cents(std::min(left - part, left * 0.05));
            if (discount < 0)
                discount = 0;
        }
        if (chance(8)) {
            part = Cents(left + 1 + pick(50));
            over = true;
        }
        if (part <= 0)
            part = Cents(std::min(left, 1.0));
        const double sign = NegativeKind(t.kind) ? -1 : 1;
        return Pay{t.no, sign * part, sign * discount};
    };
    auto randomLines = [&](const QString &payment, QList<Pay> lines, bool &over) {
        for (int i = 0, n = 1 + pick(3); i < n; ++i) {
            const Target &t = targets[pick(targets.size())];
            bool taken = false;
            for (const Pay &l : lines)
                taken = taken || l.no == t.no;
            if (taken)
                continue;
            if (std::optional<Pay> line = randomLine(t, payment, over))
                lines << *line;
        }
        return lines;
    };
    int advanceLines = 0; // lines using an advance that were stored
    auto remember = [&](const QString &no, const QList<Pay> &lines) {
        Account::Payment &payment = account.payments[no];
        payment.lines.clear();
        for (const Pay &l : lines) {
            payment.lines[l.no] = l;
            if (p.Find(l.no)->kind == TargetKind::Advance && l.amount != 0)
                ++advanceLines;
        }
    };

    // every document against the account and the stored lines; the payments' sums against their lines
    replay.AlsoCheck("paid amounts", [&]() -> QString {
        QStringList problems;
        for (const Target &t : targets) {
            const double stored = p.Paid(t.no);
            const double expected = account.Paid(t);
            const double byLines = p.PaidByLines(t.no);
            if (std::abs(stored - expected) > 0.005 || std::abs(byLines - expected) > 0.005)
                problems << QStringLiteral("%1 %2: stored %3, the lines pay %4, the payments made pay %5")
                                .arg(QLatin1String(TargetKindName(t.kind)), t.no)
                                .arg(stored)
                                .arg(byLines)
                                .arg(expected);
            if (stored > t.total + 0.01 || stored < -0.01)
                problems << QStringLiteral("%1 %2: paid %3 of %4")
                                .arg(QLatin1String(TargetKindName(t.kind)), t.no)
                                .arg(stored)
                                .arg(t.total);
        }
        // a line's balance after it has the sign of its document's total
        const int wrongSign =
            p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE "
                                   "(PAYTOTAL>0 AND PAYUNPAID<-0.01) OR (PAYTOTAL<0 AND PAYUNPAID>0.01)"))
                .toInt();
        if (wrongSign > 0)
            problems << QStringLiteral("%1 lines leave a balance beyond their document's total").arg(wrongSign);
        const int badSums =
            p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec H WHERE H.KIND<>3 AND ("
                                   "ABS(COALESCE(H.TOTALAMOUNT,0)-(SELECT COALESCE(SUM(D.PAYTOTAL),0) FROM "
                                   "tbPayRecDetail D WHERE D.PAYRECNO=H.PAYRECNO))>0.005 OR "
                                   "ABS(COALESCE(H.PAYAMOUNT,0)-(SELECT COALESCE(SUM(D.PAIDRECV),0) FROM "
                                   "tbPayRecDetail D WHERE D.PAYRECNO=H.PAYRECNO))>0.005 OR "
                                   "ABS(COALESCE(H.DISCOUNTTOTAL,0)-(SELECT COALESCE(SUM(D.DISCOUNT),0) FROM "
                                   "tbPayRecDetail D WHERE D.PAYRECNO=H.PAYRECNO))>0.005)"))
                .toInt();
        if (badSums > 0)
            problems << QStringLiteral("%1 payments whose sums are not those of their lines").arg(badSums);
        for (int kind : {prkPayment, prkReceipt}) {
            const int stored = p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE KIND=?"), {kind}).toInt();
            const auto made = std::count_if(account.payments.cbegin(), account.payments.cend(),
                                            [kind](const Account::Payment &m) { return m.kind == kind; });
            if (stored != made)
                problems << QStringLiteral("%1 documents of kind %2 stored, %3 made").arg(stored).arg(kind).arg(made);
        }
        const int storedAdvances = p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE KIND=3")).toInt();
        if (storedAdvances != countOf(TargetKind::Advance))
            problems
                << QStringLiteral("%1 advances stored, %2 made").arg(storedAdvances).arg(countOf(TargetKind::Advance));
        const int storedOpenings = p.Value(QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg")).toInt();
        if (storedOpenings != countOf(TargetKind::Opening))
            problems << QStringLiteral("%1 opening balances stored, %2 made")
                            .arg(storedOpenings)
                            .arg(countOf(TargetKind::Opening));
        // what is left of every advance, and every opening balance's amount, as the account has them
        for (const Target &t : targets) {
            if (t.kind == TargetKind::Advance) {
                const double left =
                    p.Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {t.no}).toDouble();
                const double total =
                    p.Value(QStringLiteral("SELECT TOTALAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {t.no}).toDouble();
                if (std::abs(left - (t.total - account.Paid(t))) > 0.005 || std::abs(total - t.total) > 0.005)
                    problems << QStringLiteral("advance %1: %2 of %3 left, the account has %4 of %5")
                                    .arg(t.no)
                                    .arg(left)
                                    .arg(total)
                                    .arg(t.total - account.Paid(t))
                                    .arg(t.total);
            } else if (t.kind == TargetKind::Opening) {
                const double total =
                    p.Value(QStringLiteral("SELECT TOTAL FROM tbSupplierBooksReg WHERE RECNO=?"), {t.no}).toDouble();
                if (std::abs(total - t.total) > 0.005)
                    problems << QStringLiteral("opening balance %1: %2, the account has %3")
                                    .arg(t.no)
                                    .arg(total)
                                    .arg(t.total);
            }
        }
        return problems.join(QLatin1Char('\n'));
    });

    // a payment, now and then a receipt (a payment document of kind 2 over the same documents)
    auto pay = [&](int kind) {
        bool over = false;
        const QList<Pay> lines = randomLines(QString(), {}, over);
        if (lines.isEmpty())
            return Outcome::Nothing;
        const QString no = p.NewPayment(lines, kind);
        if (over) {
            EXPECT_EQ(no, QString()) << "an over-payment was saved";
            return Outcome::Nothing;
        }
        EXPECT_FALSE(no.isEmpty()) << p.man().LastError().toStdString();
        if (no.isEmpty())
            return Outcome::Nothing;
        remember(no, lines);
        account.payments[no].kind = kind;
        return Outcome::Committed;
    };
    replay.Add("pay", 4, [&](std::mt19937 &) { return pay(prkPayment); });
    replay.Add("receive", 1, [&](std::mt19937 &) { return pay(prkReceipt); });
    // A line that would leave a document paid the other way than its total (a stock-in below 0, a return or an
    // advance above it), in a new payment or typed into an open one: refused, nothing written.
    int wrongWays = 0;
    replay.Add("pay the other way", 1, [&](std::mt19937 &) {
        ++wrongWays;
        const Target &t = targets[pick(targets.size())];
        const QStringList open = account.Open(false);
        const QString into = !open.isEmpty() && chance(50) ? open[pick(open.size())] : QString();
        const double paidByOthers = t.total - account.Left(t, into);
        const double sign = NegativeKind(t.kind) ? -1 : 1;
        const Pay wrong{t.no, -sign * Cents(paidByOthers + 1 + pick(50)), 0};
        const int headers = p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec")).toInt();
        const int lines = p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail")).toInt();
        const double sums = p.Value(QStringLiteral("SELECT COALESCE(SUM(PAIDRECV),0) FROM tbPayRecDetail")).toDouble();
        if (into.isEmpty()) {
            EXPECT_EQ(p.NewPayment({wrong}), QString()) << "a payment the other way was saved";
        } else {
            QList<Pay> typed = account.payments[into].lines.values();
            typed.erase(std::remove_if(typed.begin(), typed.end(), [&](const Pay &l) { return l.no == t.no; }),
                        typed.end());
            typed << wrong;
            EXPECT_FALSE(p.SavePayment(into, typed)) << "a payment the other way was saved into " << into.toStdString();
        }
        EXPECT_TRUE(p.man().LastError().startsWith(pay_text::OppositeWay)) << p.man().LastError().toStdString();
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec")).toInt(), headers);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail")).toInt(), lines);
        EXPECT_NEAR(p.Value(QStringLiteral("SELECT COALESCE(SUM(PAIDRECV),0) FROM tbPayRecDetail")).toDouble(), sums,
                    0.005);
        return Outcome::Nothing;
    });
    replay.Add("edit", 4, [&](std::mt19937 &) {
        const QStringList open = account.Open(false);
        if (open.isEmpty())
            return Outcome::Nothing;
        const QString no = open[pick(open.size())];
        QList<Pay> lines = account.payments[no].lines.values();
        bool over = false;
        if (!lines.isEmpty() && chance(40))
            lines.removeAt(pick(lines.size())); // a removed line
        for (Pay &l : lines)                    // amounts typed again
            if (chance(50)) {
                const Target *t = p.Find(l.no);
                l.amount = 0;
                l.discount = 0;
                if (std::optional<Pay> again = randomLine(*t, no, over))
                    l = *again;
            }
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const Pay &l) { return l.amount == 0; }),
                    lines.end());
        if (chance(50))
            lines = randomLines(no, lines, over);
        if (lines.isEmpty())
            return Outcome::Nothing;
        const bool saved = p.SavePayment(no, lines);
        if (over) {
            EXPECT_FALSE(saved) << "an over-payment was saved";
            return Outcome::Nothing;
        }
        EXPECT_TRUE(saved) << p.man().LastError().toStdString();
        if (!saved)
            return Outcome::Nothing;
        remember(no, lines);
        account.payments[no].audit = praNone;
        return Outcome::Committed;
    });
    replay.Add("approve", 2, [&](std::mt19937 &) {
        const QStringList open = account.Open(false);
        if (open.isEmpty())
            return Outcome::Nothing;
        const QString no = open[pick(open.size())];
        // a payment whose amounts were cleared by taking approval back is typed again before it is approved
        for (const Pay &l : account.payments[no].lines)
            if (l.amount == 0)
                return Outcome::Nothing;
        EXPECT_TRUE(p.Approve(no)) << p.man().LastError().toStdString();
        account.payments[no].audit = praApproved;
        return Outcome::Committed;
    });
    replay.Add("un-audit", 2, [&](std::mt19937 &) {
        const QStringList approved = account.Open(true);
        if (approved.isEmpty())
            return Outcome::Nothing;
        const QString no = approved[pick(approved.size())];
        EXPECT_TRUE(p.Unaudit(no)) << p.man().LastError().toStdString();
        // taking approval back clears this payment's amounts and discounts
        Account::Payment &payment = account.payments[no];
        for (Pay &l : payment.lines) {
            l.amount = 0;
            l.discount = 0;
        }
        payment.audit = praNone;
        return Outcome::Committed;
    });
    replay.Add("delete", 2, [&](std::mt19937 &) {
        if (account.payments.isEmpty())
            return Outcome::Nothing;
        const QStringList all = account.payments.keys();
        const QString no = all[pick(all.size())];
        const bool approved = account.payments[no].audit == praApproved;
        const bool deleted = p.Delete(no);
        if (approved) {
            EXPECT_FALSE(deleted) << "an approved payment was deleted";
            return Outcome::Nothing;
        }
        EXPECT_TRUE(deleted) << p.man().LastError().toStdString();
        if (!deleted)
            return Outcome::Nothing;
        account.payments.remove(no);
        return Outcome::Committed;
    });
    replay.Add("change an approved payment", 1, [&](std::mt19937 &) {
        const QStringList approved = account.Open(true);
        if (approved.isEmpty())
            return Outcome::Nothing;
        const QString no = approved[pick(approved.size())];
        QList<Pay> lines = account.payments[no].lines.values();
        if (!lines.isEmpty())
            lines.removeFirst();
        EXPECT_FALSE(p.SavePayment(no, lines)) << "an approved payment was changed";
        return Outcome::Nothing;
    });

    // Advances and opening balances of their own: new ones, amounts changed (refused below what was used),
    // deletions (refused while a payment names them).
    auto ofKind = [&](TargetKind kind) {
        QStringList out;
        for (const Target &t : targets)
            if (t.kind == kind)
                out << t.no;
        return out;
    };
    int openingSerial = 2;
    int refusedVoucherDeletions = 0;
    replay.Add("new advance", 1, [&](std::mt19937 &) {
        const Target t = p.Add(TargetKind::Advance, QString(), Cents(100 + pick(90000) / 100.0));
        EXPECT_FALSE(t.no.isEmpty());
        return t.no.isEmpty() ? Outcome::Nothing : Outcome::Committed;
    });
    replay.Add("new opening balance", 1, [&](std::mt19937 &) {
        TSupplierBooksReg e;
        e.RecNo = QStringLiteral("GYSQCZ-%1").arg(++openingSerial);
        e.ProNo = QStringLiteral("P1");
        e.SupplierID = QStringLiteral("S1");
        e.SupplierName = QStringLiteral("供应商甲");
        e.Handled = QStringLiteral("王五");
        e.Total = Cents(50 + pick(50000) / 100.0);
        EXPECT_TRUE(openings.Save(e, true)) << openings.LastError().toStdString();
        p.Track(Target{TargetKind::Opening, e.RecNo, e.Total});
        return Outcome::Committed;
    });
    // the new amount: now and then below what was used (refused), else up or down but not below it
    auto newTotal = [&](const Target &t, bool &below) {
        const double used = account.Paid(t);
        below = used >= 1 && chance(25);
        if (below)
            return Cents(used - 0.5 - pick(int(used)) * 0.5);
        return Cents(std::max(used, t.total * (0.5 + std::uniform_real_distribution<double>(0, 1)(rng))) + pick(2));
    };
    int refusedChanges = 0;
    // what a changed amount comes to: refused (with its words) when it went below what was used, else stored
    auto settleChange = [&](const Target &t, double total, bool below, bool saved, const QString &error,
                            const QString &refusal) {
        if (below) {
            ++refusedChanges;
            EXPECT_FALSE(saved) << TargetKindName(t.kind) << " " << t.no.toStdString() << " lowered to " << total
                                << " below " << account.Paid(t);
            EXPECT_TRUE(error.startsWith(refusal)) << error.toStdString();
            return Outcome::Nothing;
        }
        EXPECT_TRUE(saved) << error.toStdString();
        if (saved)
            p.SetTotal(t.no, total);
        return saved ? Outcome::Committed : Outcome::Nothing;
    };
    replay.Add("change an advance", 2, [&](std::mt19937 &) {
        const QStringList all = ofKind(TargetKind::Advance);
        if (all.isEmpty())
            return Outcome::Nothing;
        const Target t = *p.Find(all[pick(all.size())]);
        bool below = false;
        const double total = newTotal(t, below);
        TPayRec *header = p.man().FindDocument(t.no);
        EXPECT_TRUE(header);
        if (!header)
            return Outcome::Nothing;
        header->TotalAmount = total;
        QList<TPayLine> none;
        const bool saved = p.man().SaveDocument(*header, none);
        return settleChange(t, total, below, saved, p.man().LastError(), pay_text::AdvanceBelowUsed);
    });
    replay.Add("change an opening balance", 2, [&](std::mt19937 &) {
        const QStringList all = ofKind(TargetKind::Opening);
        if (all.isEmpty())
            return Outcome::Nothing;
        const Target t = *p.Find(all[pick(all.size())]);
        bool below = false;
        const double total = newTotal(t, below);
        TSupplierBooksRegFilter only;
        only.RecNo = t.no;
        std::vector<TListedOpening> listed = openings.List(only);
        auto found =
            std::find_if(listed.begin(), listed.end(), [&](const TListedOpening &l) { return l.Entry->RecNo == t.no; });
        EXPECT_NE(found, listed.end()) << t.no.toStdString();
        if (found == listed.end())
            return Outcome::Nothing;
        found->Entry->Total = total;
        const bool saved = openings.Save(*found->Entry, false);
        return settleChange(t, total, below, saved, openings.LastError(), opening_text::BelowPaid);
    });
    // a voucher re-saved through its manager: below what was paid refused, and its save never writes what
    // payments paid
    replay.Add("change a voucher", 2, [&](std::mt19937 &) {
        const QStringList all = ofKind(TargetKind::Voucher);
        if (all.isEmpty())
            return Outcome::Nothing;
        const Target t = *p.Find(all[pick(all.size())]);
        bool below = false;
        const double total = newTotal(t, below);
        std::unique_ptr<TProofRec> v = vouchers.FindByNumber(t.no);
        EXPECT_TRUE(v) << t.no.toStdString();
        if (!v)
            return Outcome::Nothing;
        std::unique_ptr<TProofRec> edited = v->CloneAs<TProofRec>();
        edited->Amount = total;
        // what a stale window may hold: the save must not write it (the check after every step compares the paid
        // amount with the lines)
        edited->PaidAmount = total;
        const bool saved = vouchers.Save(*edited, v.get());
        return settleChange(t, total, below, saved, vouchers.LastError(), QStringLiteral("总金额不能小于已付金额"));
    });
    replay.Add("delete a voucher", 1, [&](std::mt19937 &) {
        const QStringList all = ofKind(TargetKind::Voucher);
        if (all.size() < 2) // one stays for the payments
            return Outcome::Nothing;
        const QString no = all[pick(all.size())];
        const bool named = account.Named(no);
        std::unique_ptr<TProofRec> v = vouchers.FindByNumber(no);
        EXPECT_TRUE(v) << no.toStdString();
        const bool deleted = v && vouchers.Delete(*v);
        if (named) {
            ++refusedVoucherDeletions;
            EXPECT_FALSE(deleted) << no.toStdString() << " was deleted while a payment names it";
            EXPECT_EQ(vouchers.LastError(), QStringLiteral("该凭证已有付款记录，不允许删除！"));
            return Outcome::Nothing;
        }
        EXPECT_TRUE(deleted) << no.toStdString() << ": " << vouchers.LastError().toStdString();
        if (!deleted)
            return Outcome::Nothing;
        p.Forget(no);
        return Outcome::Committed;
    });
    int refusedDeletions = 0;
    replay.Add("delete an advance or opening balance", 2, [&](std::mt19937 &) {
        const TargetKind kind = chance(50) ? TargetKind::Advance : TargetKind::Opening;
        const QStringList all = ofKind(kind);
        if (all.size() < 2) // one of each stays for the payments
            return Outcome::Nothing;
        const QString no = all[pick(all.size())];
        const bool named = account.Named(no);
        bool deleted = false;
        if (kind == TargetKind::Advance) {
            TPayRec *header = p.man().FindDocument(no);
            deleted = header && p.man().DeleteDocument(*header);
            if (named) {
                EXPECT_EQ(p.man().LastError(), pay_text::AdvanceInUse);
            }
        } else {
            const QString id =
                p.Value(QStringLiteral("SELECT ID FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toString();
            deleted = openings.Delete({id});
            if (named) {
                EXPECT_EQ(openings.LastError(), no + opening_text::InUse);
            }
        }
        if (named) {
            ++refusedDeletions;
            EXPECT_FALSE(deleted) << no.toStdString() << " was deleted while a payment names it";
            return Outcome::Nothing;
        }
        EXPECT_TRUE(deleted) << no.toStdString();
        if (!deleted)
            return Outcome::Nothing;
        p.Forget(no);
        return Outcome::Committed;
    });

    EXPECT_TRUE(replay.Run(steps));
    for (const char *op : {"pay", "receive", "edit", "approve", "un-audit", "delete"})
        EXPECT_GT(replay.Committed(op), 0) << op << " never committed";
    EXPECT_GT(advanceLines, 0) << "no advance was ever used";
    for (const char *op : {"new advance", "new opening balance", "change an advance", "change an opening balance",
                           "delete an advance or opening balance"})
        EXPECT_GT(replay.Committed(op), 0) << op << " never committed";
    EXPECT_GT(refusedChanges, 0) << "no amount was ever lowered below what was used";
    EXPECT_GT(refusedDeletions, 0) << "no used advance or opening balance was ever tried to delete";
    EXPECT_GT(replay.Committed("change a voucher"), 0) << "no voucher was ever changed";
    EXPECT_GT(refusedVoucherDeletions, 0) << "no paid voucher was ever tried to delete";
    EXPECT_GT(wrongWays, 0) << "no payment the other way was tried";
}

INSTANTIATE_TEST_SUITE_P(Backends, PaymentReplay, testenv::AllBackends(), testenv::BackendName);

} // namespace
