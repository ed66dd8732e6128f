#include "lease/LeaseSettlementForm.h"

#include "lease/LeaseSettlementMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/GridSetup.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::lease {

namespace {

QVariant Money(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

TLeaseSettlementForm::TLeaseSettlementForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("TLeaseSettlementForm"));
    setWindowTitle(QStringLiteral("租赁结算信息"));
    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("起始日期："), this));
    dtpBeginDate = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    dtpBeginDate->setObjectName(QStringLiteral("dtpBeginDate"));
    bar->addWidget(dtpBeginDate);
    bar->addWidget(new QLabel(QStringLiteral("结束日期："), this));
    dtpEndDate = new QDateEdit(QDate::currentDate(), this);
    dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
    bar->addWidget(dtpEndDate);
    for (QDateEdit *d : {dtpBeginDate, dtpEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    btnSearch = new QPushButton(QStringLiteral("查询"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnProofRec = new QPushButton(QStringLiteral("生成租赁费用凭证"), this);
    btnProofRec->setObjectName(QStringLiteral("btnProofRec"));
    bar->addWidget(btnSearch);
    bar->addWidget(btnProofRec);
    bar->addStretch(1);
    v->addLayout(bar);
    auto *title = new QLabel(QStringLiteral("租赁结算"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; background: rgb(213,230,250); padding: 3px"));
    v->addWidget(title);

    tlSettlement = new TdxTreeList(this);
    tlSettlement->setObjectName(QStringLiteral("tlSettlement"));
    for (const char *caption : {"序号", "项目名称", "往来单位", "本次租赁费用", "其他费用", "维修", "赔偿", "总费用",
                                "已付", "未付", "ProNo", "LessorID"}) {
        TdxTreeListColumn *c = tlSettlement->addColumn(QString::fromUtf8(caption));
        c->setReadOnly(true);
        c->setVisible(qstrcmp(caption, "ProNo") != 0 && qstrcmp(caption, "LessorID") != 0);
    }
    tlSettlement->setOption(aoEditing, false);
    tlSettlement->setOption(aoRowSelect, true);
    v->addWidget(new TdxTreeListView(tlSettlement, this), 1);

    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { LoadSettlement(); }));
    connect(btnProofRec, &QPushButton::clicked, this, Guarded([this] { RequestVoucher(); }));
}

TSettlementPeriod TLeaseSettlementForm::Period() const
{
    return {dtpBeginDate->date(), dtpEndDate->date()};
}

void TLeaseSettlementForm::ReloadModule()
{
    LoadSettlement();
}

void TLeaseSettlementForm::LoadSettlement()
{
    tlSettlement->beginUpdate();
    tlSettlement->clearNodes();
    if (auto *man = qobject_cast<TLeaseSettlementMan *>(Manager())) {
        if (!Period().IsValid()) {
            tlSettlement->endUpdate();
            HintBox(QStringLiteral("结束日期不能早于起始日期！"));
            return;
        }
        for (const TSettlementRow &r : man->Settle(Period())) {
            TdxTreeListNode *n = tlSettlement->add();
            n->setValue(scSeq, n->index() + 1);
            n->setText(scProName, r.proName);
            n->setText(scLessor, r.lessorName);
            n->setValue(scCharged, Money(r.Charged()));
            n->setValue(scOtherFee, Money(r.otherFee));
            n->setValue(scRepair, Money(r.repair));
            n->setValue(scCompensation, Money(r.compensation));
            n->setValue(scTotal, Money(r.Total()));
            n->setText(scProNo, r.proNo);
            n->setText(scLessorId, r.lessorId);
        }
    }
    tlSettlement->endUpdate();
    toolkit::PrepareTreeList(tlSettlement, true);
    if (tlSettlement->count() > 0)
        tlSettlement->setFocusedNode(tlSettlement->item(0));
}

bool TLeaseSettlementForm::RequestVoucher()
{
    TdxTreeListNode *row = tlSettlement->focusedNode();
    auto *man = qobject_cast<TLeaseSettlementMan *>(Manager());
    if (!row || !man)
        return false;
    return man->RequestVoucher(Period(), row->text(scProNo), row->text(scLessorId), row->text(scLessor));
}

} // namespace senvara::lease
