#pragma once
// The machinery register's six tables: the machines (tbJXInfo) and, per machine, its use on projects (tbJXUse),
// repairs (tbJXRepair), depreciation (tbJXZJ), other fees (tbJXQTF) and fuel (tbJXFuel). A record names its machine
// by the machine number (JXNO = the machine's NUM) and its project by the project number (PRONO), both as plain
// text. A machine's number never changes once stored; deleting a machine deletes its records with it.
//
// The program makes all six tables when they are missing (the catalogues below are the schema, on SQLite and
// PostgreSQL alike). Machine numbers are unique; the record tables are indexed by machine number.
#include "DB/Engine/IoTable.h"

#include <QDateTime>

namespace senvara::machinery {

// Column names other parts of the module refer to.
inline constexpr const char *kMachineTable = "tbJXInfo";
inline constexpr const char *kMachineNumber = "NUM";
inline constexpr const char *kRecordMachine = "JXNO";

// One machine.
class TJXInfo : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, Seq, ckInteger)            // position given when the machine was added
    SENVARA_COLUMN(QString, Num, ckString, 50)     // 机械编号: the key the records name; never changed once stored
    SENVARA_COLUMN(QString, Name, ckString, 50)    // 设备名称
    SENVARA_COLUMN(QString, Spec, ckString, 50)    // 规格型号
    SENVARA_COLUMN(QString, Unt, ckString, 50)     // 单位
    SENVARA_COLUMN(QString, Parts, ckString, 50)   // 随机配件: what came with the machine
    SENVARA_COLUMN(QDateTime, BuyDate, ckDateTime) // 购买时间
    SENVARA_COLUMN(QString, Buyer, ckString, 50)   // 采购员
    SENVARA_COLUMN(double, Total, ckFloat)         // 金额: what the machine cost
    SENVARA_COLUMN(QString, Supplier, ckString, 50)
    SENVARA_COLUMN(QString, Factory, ckString, 50)     // 制造厂家
    SENVARA_COLUMN(QDateTime, FactoryDate, ckDateTime) // 出厂时间
    SENVARA_COLUMN(QString, Source, ckString, 50)      // 设备来源: 公司采购, 借入 or 租入
    SENVARA_COLUMN(QString, UseState, ckString, 50)    // 状态: shown and searched, written by nothing of ours
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    SENVARA_COLUMN(QDateTime, RegDate, ckDateTime) // the day the machine was registered; never shown
public:
    // A new machine: no number yet, amount 0, bought, made and registered today.
    Q_INVOKABLE explicit TJXInfo(db::TIoTable *owner = nullptr);
};

// What every record of a machine holds first: its machine, its position on the machine's page when it was added
// and its project.
class TJXRecord : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, JXNo, ckString, 50)  // the machine's number
    SENVARA_COLUMN(int, Seq, ckInteger)          // position given when the record was added
    SENVARA_COLUMN(QString, ProNo, ckString, 50) // 所属项目
public:
    Q_INVOKABLE explicit TJXRecord(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    // 付款 of the records that keep it (repairs, other fees, fuel): an integer that reads paid only when it is 1;
    // setting it stores 1 or 0. False for the records without it.
    bool Paid() const;
    void SetPaid(bool paid);
    // The approval state (0 待审 ... 3 回退); no operation of the program changes it.
    int AuditState() const;
};

// A stay of the machine on a project.
class TJXUse : public TJXRecord {
    Q_OBJECT
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime) // 开始时间 (调入时间)
    SENVARA_COLUMN(QDateTime, EndDate, ckDateTime)   // 结束时间 (调出时间)
    SENVARA_COLUMN(QString, DDR, ckString, 50)       // 调动人: who moved the machine
    SENVARA_COLUMN(QString, XMFZR, ckString, 50)     // 项目部负责人
    SENVARA_COLUMN(QString, JXOp, ckString, 50)      // 机械操作员 (机手)
    SENVARA_COLUMN(QString, UseKind, ckString, 50)   // 使用类型: 公司自用, 借出, 租出 or typed
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    SENVARA_COLUMN(int, AuditStatus, ckInteger)
public:
    Q_INVOKABLE explicit TJXUse(db::TIoTable *owner = nullptr);
};

class TJXRepair : public TJXRecord {
    Q_OBJECT
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime)
    SENVARA_COLUMN(QDateTime, EndDate, ckDateTime)
    SENVARA_COLUMN(QString, WXR, ckString, 50)     // 维修人
    SENVARA_COLUMN(QString, Content, ckString, 50) // 维修内容
    SENVARA_COLUMN(QString, JXOp, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    SENVARA_COLUMN(int, AuditStatus, ckInteger)
    SENVARA_COLUMN(double, Total, ckFloat) // 金额
    SENVARA_COLUMN(int, Pay, ckInteger)    // 付款 (see Paid)
public:
    Q_INVOKABLE explicit TJXRepair(db::TIoTable *owner = nullptr);
};

// A depreciation: the ratio and the amount both as typed (the amount is not computed from the ratio).
class TJXZJ : public TJXRecord {
    Q_OBJECT
    SENVARA_COLUMN(QDateTime, RegDate, ckDateTime) // 登记时间
    SENVARA_COLUMN(double, Rate, ckFloat)          // 折旧比例
    SENVARA_COLUMN(double, Total, ckFloat)         // 折合金额
    SENVARA_COLUMN(QString, Handled, ckString, 50) // 经办人
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    // kept as text in this table ("0"), read and written as the integer
    SENVARA_COLUMN(int, AuditStatus, ckString, 50)
public:
    Q_INVOKABLE explicit TJXZJ(db::TIoTable *owner = nullptr);
};

class TJXQTF : public TJXRecord {
    Q_OBJECT
    SENVARA_COLUMN(QDateTime, RegDate, ckDateTime)
    SENVARA_COLUMN(QString, Kind, ckString, 50) // 费用类型, free text
    SENVARA_COLUMN(QString, Handled, ckString, 50)
    SENVARA_COLUMN(double, Total, ckFloat)
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    SENVARA_COLUMN(int, AuditStatus, ckInteger)
    SENVARA_COLUMN(int, Pay, ckInteger)
public:
    Q_INVOKABLE explicit TJXQTF(db::TIoTable *owner = nullptr);
};

// A filling: quantity and unit price; its amount (Qty × Price) is computed wherever it is shown, never stored.
class TJXFuel : public TJXRecord {
    Q_OBJECT
    SENVARA_COLUMN(QDateTime, RegDate, ckDateTime) // 加油时间
    SENVARA_COLUMN(QString, Name, ckString, 50)    // what was filled
    SENVARA_COLUMN(QString, Unt, ckString, 50)
    SENVARA_COLUMN(double, Qty, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(QString, Handled, ckString, 50)
    SENVARA_COLUMN(QString, JXOp, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    SENVARA_COLUMN(int, AuditStatus, ckInteger)
    SENVARA_COLUMN(int, Pay, ckInteger)
public:
    Q_INVOKABLE explicit TJXFuel(db::TIoTable *owner = nullptr);
    double Amount() const { return Qty * Price; }
};

class TJXInfoTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QString::fromLatin1(kMachineTable); }
    const QMetaObject *RecordClass() const override { return &TJXInfo::staticMetaObject; }
    // Machine numbers are unique: the index that keeps them so is made once no number is held twice. Data of older
    // programs may hold one number (a blank one too) on several machines; until they are told apart the program log
    // names those numbers, a plain index serves the look-ups, and the stored rules alone keep new numbers unique.
    void UpgradeSchema() override;
    static constexpr const char *kUniqueNumbers = "IX_TBJXINFO_NUM";
    static constexpr const char *kNumberLookup = "IX_TBJXINFO_NUM_DUP";
};

// The table of a kind of record: its name and record class; indexed by machine number.
class TJXRecordTable : public db::TAdoDataTable {
public:
    TJXRecordTable(db::TIntfDbOp *db, const char *tableName, const QMetaObject *recordClass);
    QString GetTableName() const override { return m_tableName; }
    const QMetaObject *RecordClass() const override { return m_recordClass; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;

private:
    QString m_tableName;
    const QMetaObject *m_recordClass;
};

class TJXUseTable : public TJXRecordTable {
public:
    explicit TJXUseTable(db::TIntfDbOp *db) : TJXRecordTable(db, "tbJXUse", &TJXUse::staticMetaObject) {}
};
class TJXRepairTable : public TJXRecordTable {
public:
    explicit TJXRepairTable(db::TIntfDbOp *db) : TJXRecordTable(db, "tbJXRepair", &TJXRepair::staticMetaObject) {}
};
class TJXZJTable : public TJXRecordTable {
public:
    explicit TJXZJTable(db::TIntfDbOp *db) : TJXRecordTable(db, "tbJXZJ", &TJXZJ::staticMetaObject) {}
};
class TJXQTFTable : public TJXRecordTable {
public:
    explicit TJXQTFTable(db::TIntfDbOp *db) : TJXRecordTable(db, "tbJXQTF", &TJXQTF::staticMetaObject) {}
};
class TJXFuelTable : public TJXRecordTable {
public:
    explicit TJXFuelTable(db::TIntfDbOp *db) : TJXRecordTable(db, "tbJXFuel", &TJXFuel::staticMetaObject) {}
};

} // namespace senvara::machinery
