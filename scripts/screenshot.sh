#!/usr/bin/env bash
# Pictures of the program as a clerk sees it: it runs under Xvfb with a window manager (openbox) from a fresh
# $APPDIR on the embedded database; the first start's administrator dialog is filled through
# SENVARA_SCRIPTED_LOGIN and each window is opened through SENVARA_SCRIPTED_COMMAND (scripts only). A few demo
# rows (depots, roles, users, log entries) make the columns show real values.
# Usage: scripts/screenshot.sh [output folder] [screen size]   (default: /tmp/senvara-shots, 1366x768)
#   main.png         the main window at 1366x768      main-narrow.png  its page 系统设置 at 960x720
#   depots.png       仓库管理                          users.png        系统用户管理
#   roles.png        用户角色管理                      log.png          系统日志
#   matman.png       材料管理                          thmatman.png     材料替换关系建立
#   dlg-dzflag.png   对账设置 (财务管理)
#   shortcuts.png    快捷键设置                        supplier-repair.png, finance-repair.png  the repair tools
#   buyers.png       买家管理 (two demo buyers)
#   dlg-receipt.png  收款单 (a new receipt)            dlg-advance.png  预付款单 (a new advance)
#   The module tabs of the demo project (SENVARA_SCRIPTED_COMMAND="tab:<title>" opens the first project and then
#   the tab of that title), all at 1366x768:
#   tab-instock.png    材料入库        tab-issue.png      领料出库        tab-return.png    返料归库
#   tab-transout.png   材料调拨出库    tab-transin.png    材料调拨入库    tab-loss.png      材料损耗
#   tab-direct.png     直进直出        tab-countlist.png  材料盘点单列表  tab-register.png  材料期初登记
#   tab-depotstock.png 仓库库存信息    tab-prostock.png   工程库存信息    tab-budget.png    材料预算计划
#   Dialogs, reached by clicking commands after the window opened (SENVARA_SCRIPTED_COMMAND="<command>><caption>..."):
#   dlg-newdepot.png   新建仓库         dlg-newproject.png 新建项目         dlg-material.png  材料信息 (材料管理 → 新增)
#   dlg-employee.png   员工信息 (部门员工 → 增加)                            dlg-import.png    数据导入 (领料出库 → 导入Excel)
#   dlg-filesave.png   the save dialog of 导出Excel                          dlg-closetab.png  the close question of a tab
#   tab-issue-edit.png 领料出库 while a document is typed     tab-budget-edit.png 材料预算计划 while a plan is typed
#   tab-purchaseplan-edit.png 材料采购计划 while a plan is typed
#   tab-contract.png   材料采购合同    tab-contract-edit.png 材料采购合同 while a contract is typed
#   tab-sale-edit.png  材料销售单 while a sale is typed    tab-salesreturn-edit.png 材料销售退货单 likewise
#   tab-salebooks.png  销售往来对账查询 (财务管理 → 对账查询 → 销售对账)
#   tab-leasein-edit.png, tab-leaseinback-edit.png, tab-leaseout-edit.png, tab-leaseoutback-edit.png  the lease
#                      documents (应用管理 → 周转材料) while one is typed, and tab-leasestop-edit.png,
#                      tab-leasefee-edit.png, tab-depreciation-edit.png, tab-borrow-edit.png, tab-toolreturn-edit.png
#                      the lease group documents likewise; dlg-leasepicker.png the lease document picker
#                      (材料租入归还 → 新增单据 → 导入租入单) over a demo lease-in
#   tab-requisition.png 申请采购; then, with the demo purchase chain and stock-in documents:
#   dlg-reqsummary.png 申请单汇总 (材料采购计划 → 新增单据 → 导入申请单汇总)
#   dlg-stockanalysis.png 当前材料库存概况 (材料采购计划 → 材料库存分布概况)
#   dlg-importpicker.png the import-lines picker of 材料入库 → 导入入库单 over two stored stock-ins
#   tab-recdetail.png 单据明细查询 and tab-inlibtotal.png 入库汇总, both opened without a search
#   tab-invoicetype.png 单据分类查询 over the two budget plans (its first kind searched as it opens)
#   tab-purchaseplan.png 材料采购计划 over the demo purchase chain; tab-budget-lines.png 材料预算计划 over two plans
#   tab-budgetreal.png 材料预算实况表 after 查询, over two budget plans of the demo purchase chain
#   tab-reqcompare.png 申请采购对比预算 (its 查询 asks for a project first)
#   tab-settlequery.png 材料结算查询 (its 查询 asks for a project first)   tab-consume.png 工程耗料查询
#   tab-mattype.png    材料大类成本分析, opened on the demo project and searched at once
#   tab-laborquery.png 人工成本查询 after 查询, over the labour items of the demo project and their work records
#   dlg-schedule.png   施工进度计划 (人工成本管理 → 进度计划) over the same items
#   tab-labor.png      人工成本管理 over the same items      dlg-labor.png 施工条目明细 (人工成本管理 → 新增)
#   tab-otherfee.png   其他费用管理 over three fees, one paid in part and one in full
#   dlg-otherfee.png   费用信息 (其他费用管理 → 新增)
#   tab-openings.png   供应商期初帐 over three opening balances, one settled in part
#   dlg-opening.png    费用信息 (供应商期初帐 → 新增)
#   tab-machinery.png  机械设备管理 over four machines, the first with records of every kind (tab-machinery-empty.png
#                      before any); tab-machinery-repair.png its page 维修记录; tab-machinery-usage.png and
#                      tab-machinery-total.png the two summaries after 查询; dlg-machine.png 机械信息 (增加);
#                      dlg-machine-use/repair/zj/qtf/fuel.png the record dialogs (修改 on each page)
#   tab-rptsum.png     汇总报表 (the report catalogue)      dlg-rptedit.png 报表编辑 (汇总报表 → the tree's popup → 增加)
#   dlg-sql.png        执行SQL (the console of the main window's "SQL")
#   dlg-userinfo.png   用户信息 (系统用户管理 → the first user of the second role → 修改)    dlg-payment.png  付款单 (a new payment)
#   main-apply.png     the page 应用管理 with a project open    dlg-connection.png 数据库连接 at a start whose
#                      data file (a long path) is missing
# SENVARA_SHOTS=<pattern of file names> takes only the pictures whose names match it.
# Needs: xvfb, openbox, imagemagick (import), x11-utils, python3, fonts-wqy-microhei.
set -euo pipefail
source "$(dirname "$0")/common.sh"

OUT=${1:-/tmp/senvara-shots}
SIZE=${2:-1366x768}
BIN="$SENVARA_BUILD/app/Senvara"
if [ ! -x "$BIN" ]; then
  configure_and_build
fi
for tool in Xvfb openbox import xdpyinfo xwininfo python3; do
  command -v "$tool" >/dev/null || { log "missing $tool (packages: xvfb openbox imagemagick x11-utils python3)"; exit 1; }
done
mkdir -p "$OUT"

WORK=$(mktemp -d /tmp/senvara-shot.XXXXXX)
APPDIR="$WORK/app"
mkdir -p "$APPDIR/Conf" "$APPDIR/Data"
cp "$BIN" "$APPDIR/Senvara"
printf '[NodeInfo]\nConnectionStr=Provider=SQLite;Data Source=$APPDIR\\Data\\ResourceDB.db\n' > "$APPDIR/Conf/NodeInfo.ini"
: > "$APPDIR/Data/ResourceDB.db" # a new site's database file (the program opens only a stored file that is there)

DISPLAY_NO=${SENVARA_SHOT_DISPLAY:-97}
XVFB_PID=""
WM_PID=""
APP_PID=""
stop_app() {
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
  fi
}
stop_display() {
  stop_app
  [ -n "$WM_PID" ] && { kill "$WM_PID" 2>/dev/null || true; wait "$WM_PID" 2>/dev/null || true; WM_PID=""; }
  [ -n "$XVFB_PID" ] && { kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; XVFB_PID=""; }
}
cleanup() {
  stop_display
  rm -rf "$WORK"
}
trap cleanup EXIT
export DISPLAY=":$DISPLAY_NO"

start_display() { # <width>x<height>
  Xvfb ":$DISPLAY_NO" -screen 0 "$1x24" -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break || sleep 0.2
  done
  openbox >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  sleep 1
}

# Runs the program with the command (after the start's project list is closed), waits for the window with
# that title, lets it paint and takes the picture of the whole screen.
shoot() { # <file> <command> <window title> [seconds to wait after it appeared]
  # SENVARA_SHOTS (a pattern of file names, e.g. "users|dlg-payment") takes only those pictures
  if [ -n "${SENVARA_SHOTS:-}" ] && ! [[ "$1" =~ $SENVARA_SHOTS ]]; then return 0; fi
  QT_QPA_PLATFORM=xcb SENVARA_SCRIPTED_LOGIN='admin:Shot-Pass-1' SENVARA_SCRIPTED_COMMAND="$2" \
    "$APPDIR/Senvara" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  local seen=""
  for _ in $(seq 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"$3"; then seen=1; break; fi
    kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log" >&2; log "the program ended early"; exit 1; }
    sleep 0.2
  done
  [ -n "$seen" ] || log "window \"$3\" did not appear for $1"
  sleep "${4:-3}"
  import -window root "$OUT/$1"
  log "screenshot written to $OUT/$1"
  stop_app
}

# Demo rows: depots with four-digit numbers, roles and their users, operation-log entries of today.
seed() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid, datetime
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
for no, name, keeper, tel, addr, remark, rights in [
        ("0001", "一号材料仓库", "张建国", "0571-88886666", "一号楼东侧临建", "钢筋、水泥等主材", ""),
        ("0002", "二号周转材料库", "李明", "13800138000", "项目部北侧", "模板、脚手架", "张三;李四;"),
        ("0003", "甲供材料仓", "王芳", "13912345678", "三号楼地下室", "甲方供应材料单独存放，出入库需甲方代表签字确认", ""),
        ("1024", "五金辅材库", "赵六", "", "生活区西门", "", "")]:
    db.execute("INSERT INTO tbLibInfo (ID, LIBNO, NAME, WORKERS, TEL, ADDRESS, REMARK, RIGHTS) VALUES (?,?,?,?,?,?,?,?)",
               (nid(), no, name, keeper, tel, addr, remark, rights))
codes = "100;101;102;103;104;105;117;118;119;120;121;134;135;136;480;481;482;483;"
roles = {}
for seq, name in [(2, "仓管员"), (3, "材料员"), (4, "财务")]:
    roles[name] = nid()
    db.execute("INSERT INTO tbUserType (ID, NAME, COMPETENCE, SEQ, MARK) VALUES (?,?,?,?,0)", (roles[name], name, codes, seq))
for account, name, role in [("zhangsan", "张三", "仓管员"), ("lisi", "李四", "仓管员"), ("wangfang", "王芳", "材料员"),
                            ("zhaoliu", "赵六", "财务")]:
    db.execute("INSERT INTO tbSysUser (ID, SYSUSERID, SYSPASSWORD, SYSUSERNAME, PERMISSION, SYSUSERTYPEID, SYSISUSE) "
               "VALUES (?,?,?,?,?,?,1)", (nid(), account, "-", name, codes, roles[role]))
now = datetime.datetime.now()
for minutes, docno, optype, content, user in [
        (95, "0001", "增加仓库", "管理员", "管理员"), (80, "0002", "增加仓库", "管理员", "管理员"),
        (60, "增加工程", "工程信息", "XM202612140930/城南安置房二期3号楼", "管理员"),
        (42, "", "系统用户管理", "新增用户", "管理员"), (30, "", "备份数据库", "备份数据库", "管理员"),
        (12, "RK20261214001", "材料入库", "保存单据", "张三")]:
    t = (now - datetime.timedelta(minutes=minutes)).strftime("%Y-%m-%d %H:%M:%S.000")
    db.execute("INSERT INTO TBSYSLOG (ID, DOCNO, OPTYPE, OPCONTENT, OPUSER, OPDATE, IP) VALUES (?,?,?,?,?,?,?)",
               (nid(), docno, optype, content, user, t, "CLERK-PC:192.168.1.23"))
# A department with its people (the employee register), when the register's tables exist already.
try:
    dept = nid()
    db.execute("INSERT INTO tbDepartIndex (ID, PARENTID, NODEID, NODENAME, SEQ) VALUES (?,?,?,?,0)", (dept, "-1", "0001", "工程部"))
    for name in ("王五", "赵六"):
        db.execute("INSERT INTO tbStaffIndex (ID, STAFFINDEXID, NAME, SEX, DISABLE) VALUES (?,?,?,?,0)", (nid(), dept, name, "男"))
except sqlite3.OperationalError:
    pass
# Two buyers of the sales, one standing for a project, when the buyer register's tables exist already.
try:
    cat = nid()
    db.execute("INSERT INTO tbBuyerIndex (ID, PARENTID, NODEID, NODENAME, SEQ) VALUES (?,?,?,?,0)", (cat, "-1", "0001", "客户"))
    for name, contact, tel, pro, addr in [("城建集团有限公司", "陈立", "0571-86001234", "", "滨江区江南大道 88 号"),
                                          ("城西项目部", "李四", "13911112222", "XM-02", "城西工地")]:
        db.execute("INSERT INTO tbBuyer (ID, INDEXID, COMPANYNAME, CONTACT, TEL, PRONO, COMPANYADDR, SEX, AGE, DISABLE) "
                   "VALUES (?,?,?,?,?,?,?,?,0,0)", (nid(), cat, name, contact, tel, pro, addr, "男"))
except sqlite3.OperationalError:
    pass
db.commit()
PY
  # Shortcut keys of three document modules.
  printf '[INFO]\nCOUNT=3\n[1]\nModName=预算计划\nAddRec=F2\nModifyRec=F3\nSaveRec=Ctrl+S\nCancelRec=Esc\nPrint4=Ctrl+P\nPrint3=Shift+P\nAddRes=Ins\nDelRes=Ctrl+Del\nResDirect=F8\nLoadExcel=Alt+I\nExportExcel=Alt+E\nSearchRec=Ctrl+F\n[2]\nModName=材料入库\nAddRec=F2\nSaveRec=Ctrl+S\nPayRec=F6\nLoadPurchasePlan=Alt+P\n[3]\nModName=领料出库\nAddRec=F2\nSaveRec=Ctrl+S\n' >"$APPDIR/Conf/KeyInfo.INI"
}

# Demo materials: a category tree with materials (one disabled), and tender materials mapped onto them.
seedmat() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
cats = {}
for seq, (no, name, parent) in enumerate([("0001", "钢材", None), ("00010001", "钢筋", "0001"), ("00010002", "型钢", "0001"),
                                          ("0002", "水泥及制品", None), ("0003", "砂石料", None), ("0004", "周转材料", None)]):
    cats[no] = nid()
    db.execute("INSERT INTO tbResIndex (ID, PARENTID, SEQ, NODEID, NODENAME) VALUES (?,?,?,?,?)",
               (cats[no], cats[parent] if parent else "-1", seq, no, name))
for seq, (cat, no, name, spec, unit, price, remark, disable) in enumerate([
        ("0001", "GC-001", "热轧光圆钢筋", "HPB300 Φ8", "吨", 3980, "", 0),
        ("0001", "GC-002", "热轧带肋钢筋", "HRB400 Φ12", "吨", 4120.5, "国标", 0),
        ("0001", "GC-003", "热轧带肋钢筋", "HRB400 Φ16", "吨", 4080, "", 0),
        ("0001", "GC-004", "热轧带肋钢筋", "HRB400 Φ25", "吨", 4050, "", 1),
        ("0001", "GC-005", "镀锌钢管", "DN50", "米", 38.5, "", 0),
        ("00010002", "XG-001", "工字钢", "I20a", "吨", 4300, "", 0),
        ("0002", "SN-001", "普通硅酸盐水泥", "P.O 42.5", "吨", 460, "散装", 0),
        ("0003", "SS-001", "中砂", "", "方", 95, "", 0)]):
    db.execute("INSERT INTO tbResource (ID, PID, RESINDEXID, SEQ, RESNO, NAME, SPEC, UNT, PRICE, RESTYPE, DISABLE, MARK, REMARK, BSKKIND) "
               "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,?,0)", (nid(), "-1", cats[cat], seq, no, name, spec, unit, price,
               {"0001": "钢材", "00010002": "型钢", "0002": "水泥及制品", "0003": "砂石料"}[cat], disable, remark))
db.execute("CREATE TABLE tbTHResIndex (ID varchar(16) NOT NULL, PARENTID varchar(16), SEQ INTEGER, NODEID varchar(50), NODENAME varchar(100), DZFLAG INTEGER)")
db.execute("CREATE TABLE tbTHResource (ID varchar(16) NOT NULL, PID varchar(16), RESINDEXID varchar(16), SEQ INTEGER, RESNO varchar(50), NAME varchar(255), SPEC varchar(255), UNT varchar(50), PRICE REAL, KIND INTEGER, RESTYPE varchar(50), RESUSAGE BLOB, SUPPLIERSTREAM BLOB, DISABLE INTEGER, MARK INTEGER, REMARK varchar(200), PICTURE varchar(500), BSKKIND INTEGER, BZRESID varchar(16), COEFF REAL, RESTYPEPY varchar(50), NAMEPY varchar(50), DZFLAG INTEGER)")
tcat = nid()
db.execute("INSERT INTO tbTHResIndex (ID, PARENTID, SEQ, NODEID, NODENAME) VALUES (?,?,?,?,?)", (tcat, "-1", 0, "0001", "城南安置房标书"))
db.execute("INSERT INTO tbTHResIndex (ID, PARENTID, SEQ, NODEID, NODENAME) VALUES (?,?,?,?,?)", (nid(), "-1", 1, "0002", "办公楼清单"))
std = {r[0]: r[1] for r in db.execute("SELECT RESNO, ID FROM tbResource")}
for seq, (no, name, spec, unit, stdno, coeff) in enumerate([
        ("T-01", "钢筋 HRB400", "Φ12", "kg", "GC-002", 0.001), ("T-02", "钢筋 HRB400", "Φ16", "kg", "GC-003", 0.001),
        ("T-03", "圆钢", "Φ8", "t", "GC-001", 1), ("T-04", "水泥", "42.5级", "kg", "SN-001", 0.001),
        ("T-05", "黄砂", "中粗", "m3", "SS-001", 1), ("T-06", "焊接钢管", "DN50", "m", None, 0)]):
    db.execute("INSERT INTO tbTHResource (ID, PID, RESINDEXID, SEQ, RESNO, NAME, SPEC, UNT, RESTYPE, DISABLE, MARK, BZRESID, COEFF) VALUES (?,?,?,?,?,?,?,?,?,0,1,?,?)",
               (nid(), "-1", tcat, seq, no, name, spec, unit, "城南安置房标书", std.get(stdno, "") if stdno else "", coeff))
db.commit()
PY
}
# A lease-in of the demo project with two lines (after the lease tabs made their tables), for the lease document
# picker; its stock is not posted (the picture needs the document only).
seedlease() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
res = {r[0]: r[1] for r in db.execute("SELECT RESNO, ID FROM tbResource")}
db.execute("INSERT INTO tbLease (ID, RECNO, ORGRECNO, RECNAME, PRONO, RECKIND, SUPPLIERSNAME, LEASEDATE, BACKDATE, "
           "LASTDATE, OPERATDATE, PAIDMONEY, TOTALMONEY, AUDITSTATUS, HANDLED, CALCKIND, BATCHNO) "
           "VALUES ('L000000000000001','CNZR0001','CNZR0001','001','XM202612140930',1,'恒通租赁站',"
           "'2026-12-01 00:00:00.000','2026-12-10 00:00:00.000','2026-12-10 00:00:00.000','2026-12-01 00:00:00.000',"
           "500,950,0,'张建国',0,'B0001')")
for i, (no, qty, rent) in enumerate([("GC-001", 20, 2.5), ("GC-002", 30, 1.5)]):
    db.execute("INSERT INTO tbLeaseDetail (ID, SEQ, RECNO, RECKIND, RESID, QUANTITY, DAILYRENT, MONTHLYRENT, DAYS, "
               "LIBNO, REPAIR, COMPENSATION, BATCHNO, LEASEKIND) VALUES (?,?,?,1,?,?,?,0,10,'0001',50,4000,'B0001','1')",
               ("LD0000000000%04d" % i, i + 1, "CNZR0001", res[no], qty, rent))
db.commit()
PY
}

# The demo project (its default depot 0001) and the stock of a few materials in its depots.
seedproject() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid, datetime
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
db.execute("INSERT INTO tbProjectInfo (ID, NAME, PARENTID, PRONO, RECNO, LIBNO, BEGINDATE, ENDDATE, DISABLE, MARK, RIGHTS, LOCATION, SEQ) "
           "VALUES (?,?,?,?,?,?,?,?,0,1,'',?,0)",
           (nid(), "城南安置房二期3号楼", "-1", "XM202612140930", "CN", "0001", "2026-03-01 00:00:00.000",
            "2027-06-30 00:00:00.000", "城南新区安置路18号"))
now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S.000")
res = {r[0]: r[1] for r in db.execute("SELECT RESNO, ID FROM tbResource")}
for no, qty, lib in [("GC-001", 12.5, "0001"), ("GC-002", 36.24, "0001"), ("GC-003", 18, "0001"), ("SN-001", 120, "0001"),
                     ("SS-001", 260, "0003"), ("XG-001", 4.2, "0002")]:
    db.execute("INSERT INTO tbStock (ID, RESID, QUANTITY, LIBNO, REMARK, LASTDATE) VALUES (?,?,?,?,?,?)", (nid(), res[no], qty, lib, "", now))
    db.execute("INSERT INTO tbProStock (ID, RESID, QUANTITY, LIBNO, PRONO, REMARK, LASTDATE) VALUES (?,?,?,?,?,?,?)",
               (nid(), res[no], qty, lib, "XM202612140930", "", now))
db.commit()
PY
}
# The purchase chain of the demo project: requisitions in three approval states, a plan and a contract, and
# stock-in documents (one a return to supplier) over several months in three depots. The tables are the ones the
# program made when their tabs were first shown.
seedpurchase() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid, datetime
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
pro = "XM202612140930"
res = {r[0]: r[1] for r in db.execute("SELECT RESNO, ID FROM tbResource")}
now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S.000")
def doc(header, lines, key, number, name_col, name, state, rows):
    db.execute(f"INSERT INTO {header} (ID, PRONO, {key}, {name_col}, AUDITSTATUS, HANDLED, LASTDATE) VALUES (?,?,?,?,?,?,?)",
               (nid(), pro, number, name, state, "王芳", now))
    for seq, (no, qty) in enumerate(rows, 1):
        db.execute(f"INSERT INTO {lines} (ID, {key}, RESID, QUANTITY, SEQ) VALUES (?,?,?,?,?)",
                   (nid(), number, res[no], qty, seq))
doc("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "CNSQCG20261201001", "RECNAME", "基础钢筋申请", 2,
    [("GC-001", 20), ("GC-002", 35.5), ("SN-001", 80)])
doc("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "CNSQCG20261208001", "RECNAME", "主体补充申请", 1,
    [("GC-001", 6.5), ("GC-003", 12), ("SS-001", 300)])
doc("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "CNSQCG20261214001", "RECNAME", "线管申请", 0,
    [("XG-001", 8)])
doc("tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", "CNCG20261210001", "PLANNAME", "十二月主材采购", 2,
    [("GC-001", 18), ("GC-002", 30), ("SN-001", 60), ("SS-001", 200)])
doc("tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "CNHT20261211001", "CONTRACTNAME", "钢材供货合同", 2,
    [("GC-001", 15), ("GC-002", 30)])
for number, kind, day, lib, rows in [
        ("CNRK20260915001", 1, "2026-09-15", "0001", [("GC-001", 12), ("SN-001", 100)]),
        ("CNRK20261020001", 1, "2026-10-20", "0001", [("GC-002", 40), ("GC-001", 6.5)]),
        ("CNRK20261102001", 1, "2026-11-02", "0002", [("GC-001", 3)]),
        ("CNTH20261108001", 2, "2026-11-08", "0001", [("SN-001", 10)]),
        ("CNRK20261201001", 1, "2026-12-01", "0003", [("SS-001", 260), ("SN-001", 30)])]:
    db.execute("INSERT INTO tbInLib (ID, INLIBNO, PRONO, KIND, INLIBDATE, LASTDATE) VALUES (?,?,?,?,?,?)",
               (nid(), number, pro, kind, day + " 09:30:00.000", now))
    for seq, (no, qty) in enumerate(rows, 1):
        db.execute("INSERT INTO tbInLibDetail (ID, INLIBNO, RESID, LIBNO, QUANTITY, PRICE, SEQ) VALUES (?,?,?,?,?,?,?)",
                   (nid(), number, res[no], lib, qty, 10, seq))
db.commit()
PY
}
# Two stored stock-ins of the demo project (the stock-in tab has made their tables by then), for the import-lines
# picker.
seedstockins() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid, datetime
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
res = {r[0]: r[1] for r in db.execute("SELECT RESNO, ID FROM tbResource")}
for day, no, name, lines in [(3, "CNRK20261203001", "十二月钢筋进场", [("GC-001", 6.5, 3980, "华东钢厂"), ("GC-002", 12.24, 4120.5, "沙钢"),
                                                                    ("GC-003", 8, 4080, "")]),
                             (5, "CNRK20261205001", "水泥进场", [("SN-001", 60, 460, "海螺")])]:
    at = "2026-12-%02d 09:30:00.000" % day
    db.execute("INSERT INTO tbInLib (ID, PRONO, INLIBNO, INLIBNAME, INLIBDATE, LASTDATE, KIND, PARTYAMAT, LIBNO) "
               "VALUES (?,?,?,?,?,?,1,0,'0001')", (nid(), "XM202612140930", no, name, at, at))
    for seq, (resno, qty, price, brand) in enumerate(lines, 1):
        db.execute("INSERT INTO tbInLibDetail (ID, INLIBNO, RESID, QUANTITY, PRICE, BRAND, REMARK, SEQ, LIBNO, BATCHNO) "
                   "VALUES (?,?,?,?,?,?,'',?,'0001',?)", (nid(), no, res[resno], qty, price, brand, seq, "202612%02d%03d" % (day, seq)))
db.commit()
PY
}
# Two budget plans of the demo project (one supplementary) over the purchase chain's materials, for 材料预算实况表.
seedbudget() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
res = {r[0]: r[1] for r in db.execute("SELECT RESNO, ID FROM tbResource")}
for no, name, day, add, lines in [
        ("CNYS20261101001", "主体结构预算", "2026-11-01", 0,
         [("GC-001", 40, 3980, 42, 3950), ("GC-002", 60, 4120, 60, 4100), ("SN-001", 150, 460, 160, 455)]),
        ("CNYS20261205001", "钢筋追加预算", "2026-12-05", 1, [("GC-001", 8, 4010, 0, 0), ("SS-001", 250, 12.5, 0, 0)])]:
    at = day + " 10:00:00.000"
    db.execute("INSERT INTO tbBudgetPlan (ID, PRONO, PLANNO, PLANNAME, OPERATORDATE, LASTDATE, HANDLED, ADDFLAG, "
               "AUDITSTATUS) VALUES (?,?,?,?,?,?,?,?,2)", (nid(), "XM202612140930", no, name, at, at, "王芳", add))
    for seq, (resno, qty, price, tqty, tprice) in enumerate(lines, 1):
        db.execute("INSERT INTO tbBudgetPlanDetail (ID, PLANNO, RESID, QUANTITY, PRICE, TENDERQTY, TENDERPRICE, SEQ) "
                   "VALUES (?,?,?,?,?,?,?,?)", (nid(), no, res[resno], qty, price, tqty, tprice, seq))
db.commit()
PY
}
# Labour items of the demo project, one finished, some running, one not begun, with the work records of their
# teams (the tables are the ones the program made at the first 查询 of 人工成本查询).
seedlabour() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid, datetime
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
today = datetime.date.today()
def day(n):
    return (today + datetime.timedelta(days=n)).strftime("%Y-%m-%d 00:00:00.000")
for seq, (name, qty, unt, begin, end, bill, plan, actual, work) in enumerate([
        ("场地平整", 1800, "m2", -40, -25, 6.5, 6, 6.2, [(-40, 600), (-38, 700), (-36, 500)]),
        ("基础土方开挖", 2600, "m3", -20, 8, 18, 16.5, 17, [(-20, 300), (-18, 420), (-15, 380), (-12, 0), (-9, 460)]),
        ("钢筋绑扎", 120, "t", -10, 15, 850, 800, 820, [(-8, 12), (-5, 18.5)]),
        ("主体混凝土浇筑", 3400, "m3", 12, 60, 65, 60, 62, [])], 1):
    iid = nid()
    db.execute("INSERT INTO tbLaborCosts (ID, PRONO, SEQ, ITEMNAME, QUANTITY, UNT, BEGINDATE, ENDDATE, BILLPRICE, "
               "BILLTOTAL, PLANPRICE, PLANTOTAL, ACTUALPRICE, ACTUALTOTAL, PAYTOTAL, REMARK) "
               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,'')",
               (iid, "XM202612140930", seq, name, qty, unt, day(begin), day(end), bill, bill * qty, plan, plan * qty,
                actual, actual * qty))
    for d, q in work:
        db.execute("INSERT INTO tbLaborCostsDetail (ID, MASTERID, COMPLETEDATE, QUANTITY, CONSTRUCTIONTEAM, REMARK) "
                   "VALUES (?,?,?,?,?,'')", (nid(), iid, day(d), q, "张建国班组"))
db.commit()
PY
}
# Other fees of the demo project: one unpaid, one paid in part, one paid in full.
seedfees() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
db.execute("CREATE TABLE IF NOT EXISTS tbOtherFee (ID varchar(16) NOT NULL, RECNO varchar(50), PRONO varchar(50), "
           "SEQ INTEGER, FEENAME varchar(50), KIND varchar(50), TOTAL REAL, PAYABLE REAL, PAYEE varchar(50), "
           "HANDLED varchar(50), OPUSER varchar(20), REMARK varchar(500), EDITDATE varchar(23), DZFLAG INTEGER)")
for no, name, kind, total, paid, payee, who, day, remark in [
        ("QTF-CN20261201001", "钢筋进场运费", "运费", 3200, 3200, "顺达物流有限公司", "王芳", "2026-12-01", ""),
        ("QTF-CN20261208001", "塔吊租赁进出场费", "其他费用", 18500, 8000, "华建机械租赁", "李强", "2026-12-08", "分两次付清"),
        ("QTF-CN20261214001", "混凝土泵送费", "其他费用", 6420.5, 0, "城南泵送服务部", "王芳", "2026-12-14", "")]:
    db.execute("INSERT INTO tbOtherFee (ID, RECNO, PRONO, SEQ, FEENAME, KIND, TOTAL, PAYABLE, PAYEE, HANDLED, OPUSER, "
               "REMARK, EDITDATE) VALUES (?,?,?,0,?,?,?,?,?,?,'',?,?)",
               (nid(), no, "XM202612140930", name, kind, total, paid, payee, who, remark, day + " 00:00:00.000"))
db.commit()
PY
}
# Supplier opening balances: two of the demo project (one settled in part) and one without a project.
seedopenings() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
for no, pro, supplier, total, paid, who, day, kind, remark in [
        ("GYSQCZ-20261201001", "XM202612140930", "华东建材有限公司", 56000, 20000, "王芳", "2026-12-01", "专票", "上年未结钢材款"),
        ("GYSQCZ-20261201002", "XM202612140930", "江南水泥厂", 12800.5, 0, "李强", "2026-12-01", "普票", ""),
        ("GYSQCZ-20261203001", "", "顺达物流有限公司", 3150, 0, "王芳", "2026-12-03", "无", "运费挂账")]:
    db.execute("INSERT INTO tbSupplierBooksReg (ID, SEQ, RECNO, SUPPLIERID, SUPPLIERNAME, PRONO, TOTAL, PAYABLE, HANDLED, "
               "REMARK, OPUSER, EDITDATE, LASTDATE, INVOICEKIND) VALUES (?,0,?,?,?,?,?,?,?,?,'',?,?,?)",
               (nid(), no, nid(), supplier, pro, total, paid, who, remark, day + " 09:30:00.000",
                day + " 09:30:00.000", kind))
db.commit()
PY
}
# The machinery register: four machines, the first with records of every kind on the demo project (the tables are
# the ones the program made when its tab was first shown).
seedmachines() {
  python3 - "$APPDIR/Data/ResourceDB.db" <<'PY'
import sqlite3, sys, uuid
db = sqlite3.connect(sys.argv[1])
def nid():
    return uuid.uuid4().hex[-16:].upper()
pro = "XM202612140930"
for seq, (num, name, spec, unt, parts, buy, buyer, total, supplier, factory, made, source, state, remark) in enumerate([
        ("JX-2026-001", "履带挖掘机", "PC200-8", "台", "破碎锤", "2026-03-02", "王芳", 680000, "小松（常州）", "小松（常州）工程机械", "2025-12-01", "公司采购", "使用中", ""),
        ("JX-2026-002", "轮式装载机", "ZL50GN", "台", "", "2026-04-10", "李强", 325000, "柳工机械", "柳工机械股份", "2026-01-15", "公司采购", "", "年检 2027-04"),
        ("JX-2026-003", "汽车起重机", "QY25K5", "台", "配重 5t", "2026-05-20", "", 0, "华建机械租赁", "徐工", "2024-06-30", "租入", "", "按月租赁"),
        ("JXSB20261214", "钢筋弯曲机", "GW40", "台", "", "2026-12-14", "王芳", 8600.5, "城南五金", "建科机械", "2026-10-01", "借入", "", "")], 1):
    db.execute("INSERT INTO tbJXInfo (ID, SEQ, NUM, NAME, SPEC, UNT, PARTS, BUYDATE, BUYER, TOTAL, SUPPLIER, FACTORY, FACTORYDATE, "
               "SOURCE, USESTATE, REMARK, REGDATE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               (nid(), seq, num, name, spec, unt, parts, buy + " 00:00:00.000", buyer, total, supplier, factory,
                made + " 00:00:00.000", source, state, remark, buy + " 00:00:00.000"))
m = "JX-2026-001"
for seq, (begin, end, ddr, who, op, kind, remark) in enumerate([
        ("2026-03-05", "2026-06-30", "李强", "张建国", "刘师傅", "公司自用", "基础土方"),
        ("2026-07-02", "2026-12-31", "李强", "王芳", "刘师傅", "租出", "")], 1):
    db.execute("INSERT INTO tbJXUse (ID, JXNO, SEQ, PRONO, BEGINDATE, ENDDATE, DDR, XMFZR, JXOP, USEKIND, REMARK, AUDITSTATUS) "
               "VALUES (?,?,?,?,?,?,?,?,?,?,?,0)", (nid(), m, seq, pro, begin + " 00:00:00.000", end + " 00:00:00.000", ddr, who, op, kind, remark))
for seq, (begin, who, content, total, pay) in enumerate([("2026-05-12", "王师傅", "更换液压油管", 1280, 1),
                                                         ("2026-09-03", "小松服务站", "500小时保养", 3650.5, 0)], 1):
    db.execute("INSERT INTO tbJXRepair (ID, JXNO, SEQ, PRONO, BEGINDATE, ENDDATE, WXR, CONTENT, JXOP, REMARK, AUDITSTATUS, TOTAL, PAY) "
               "VALUES (?,?,?,?,?,?,?,?,?,'',0,?,?)", (nid(), m, seq, pro, begin + " 00:00:00.000", begin + " 00:00:00.000", who, content, "刘师傅", total, pay))
db.execute("INSERT INTO tbJXZJ (ID, JXNO, SEQ, PRONO, REGDATE, RATE, TOTAL, HANDLED, REMARK, AUDITSTATUS) "
           "VALUES (?,?,1,?,'2026-12-01 00:00:00.000',0.05,34000,'王芳','年度折旧','0')", (nid(), m, pro))
db.execute("INSERT INTO tbJXQTF (ID, JXNO, SEQ, PRONO, REGDATE, KIND, HANDLED, TOTAL, REMARK, AUDITSTATUS, PAY) "
           "VALUES (?,?,1,?,'2026-03-04 00:00:00.000','进出场运输费','李强',2400,'',0,1)", (nid(), m, pro))
for seq, (day, qty, price) in enumerate([("2026-03-06", 180, 7.62), ("2026-04-02", 210.5, 7.58)], 1):
    db.execute("INSERT INTO tbJXFuel (ID, JXNO, SEQ, PRONO, REGDATE, NAME, UNT, QTY, PRICE, HANDLED, JXOP, REMARK, AUDITSTATUS, PAY) "
               "VALUES (?,?,?,?,?,'0号柴油','升',?,?,'王芳','刘师傅','',0,0)", (nid(), m, seq, pro, day + " 00:00:00.000", qty, price))
db.commit()
PY
}
start_display "$SIZE"
shoot main.png "page:系统设置" "澄翊建设施工材料管理系统"
shoot dlg-newproject.png NewProject "新建项目"
seed
shoot dlg-newdepot.png NewDepot "新建仓库"
shoot depots.png ShowDepotForm "仓库管理"
shoot users.png ShowSysUserForm "系统用户管理"
shoot dlg-userinfo.png "ShowSysUserForm>row:tlUserTypeList:2>row:tlSysUserList:1>btnUpdate" "用户信息" 5
shoot roles.png ShowRightsForm "用户角色管理"
shoot log.png ShowLogForm "系统日志"
shoot dlg-dzflag.png ShowDZFlagForm "对账设置"
seedmat
shoot matman.png ShowMatManForm "材料管理"
shoot thmatman.png ShowTHMatManForm "材料替换关系建立"
shoot shortcuts.png ShowShortCuts "快捷键设置"
shoot supplier-repair.png ShowSuppDataTool "供应商数据处理"
shoot buyers.png ShowBuyerForm "买家管理"
shoot finance-repair.png ShowFinanceDataTool "财务数据处理"
shoot dlg-receipt.png NewReceipt "新建收款单" 3
shoot dlg-advance.png NewAdvancePayment "新建预付款单" 3
shoot dlg-payment.png NewPayment "新建付款单" 3
shoot dlg-material.png "ShowMatManForm>btnAddRes" "材料信息" 4
shoot dlg-employee.png "ShowEmployeeForm>acEmployeeAdd" "员工信息" 4
seedproject
shoot main-apply.png "tab:领料出库>page:应用管理" "澄翊建设施工材料管理系统" 4
shoot tab-issue-edit.png "tab:领料出库>新增单据" "澄翊建设施工材料管理系统" 5
shoot dlg-import.png "tab:领料出库>新增单据>导入Excel" "数据导入" 3
shoot dlg-filesave.png "tab:领料出库>导出Excel" "另存为" 3
shoot dlg-closetab.png "tab:领料出库>新增单据>关闭页" "询问" 3
shoot tab-budget-edit.png "tab:材料预算计划>新增单据" "澄翊建设施工材料管理系统" 5
shoot tab-purchaseplan-edit.png "tab:材料采购计划>新增单据" "澄翊建设施工材料管理系统" 5
shoot tab-contract-edit.png "tab:材料采购合同>新增单据" "澄翊建设施工材料管理系统" 5
for pair in instock:材料入库 issue:领料出库 return:返料归库 transout:材料调拨出库 transin:材料调拨入库 loss:材料损耗 \
            direct:直进直出 countlist:材料盘点单列表 register:材料期初登记 depotstock:仓库库存信息 prostock:工程库存信息 \
            budget:材料预算计划 contract:材料采购合同; do
  shoot "tab-${pair%%:*}.png" "tab:${pair#*:}" "澄翊建设施工材料管理系统"
done
shoot tab-requisition.png "tab:申请采购" "澄翊建设施工材料管理系统"
shoot tab-sale-edit.png "tab:材料销售单>新增单据" "澄翊建设施工材料管理系统" 5
shoot tab-salesreturn-edit.png "tab:材料销售退货单>新增单据" "澄翊建设施工材料管理系统" 5
shoot tab-salebooks.png "tab:销售往来对账查询" "澄翊建设施工材料管理系统" 4
for pair in leasein:材料租入 leaseinback:材料租入归还 leaseout:材料租出 leaseoutback:材料租出归还 \
            leasestop:材料租赁报停 leasefee:材料租赁其他费用 depreciation:材料折旧单 borrow:工具借用单 toolreturn:工具归还单; do
  shoot "tab-${pair%%:*}-edit.png" "tab:${pair#*:}>新增单据" "澄翊建设施工材料管理系统" 5
done
seedlease
shoot dlg-leasepicker.png "tab:材料租入归还>新增单据>导入租入单" "导入租入单" 4
seedpurchase
shoot dlg-reqsummary.png "tab:材料采购计划>新增单据>导入申请单汇总" "申请单汇总" 4
shoot dlg-stockanalysis.png "tab:材料采购计划>材料库存分布概况" "当前材料库存概况" 4
shoot tab-purchaseplan.png "tab:材料采购计划" "澄翊建设施工材料管理系统" 4
seedstockins
shoot dlg-importpicker.png "tab:材料入库>新增单据>导入入库单" "导入入库材料" 4
shoot tab-recdetail.png "tab:单据明细查询" "澄翊建设施工材料管理系统" 4
shoot tab-inlibtotal.png "tab:入库汇总" "澄翊建设施工材料管理系统" 4
seedbudget
shoot tab-budget-lines.png "tab:材料预算计划" "澄翊建设施工材料管理系统" 4
shoot tab-invoicetype.png "tab:单据分类查询" "澄翊建设施工材料管理系统" 4
shoot tab-budgetreal.png "tab:材料预算实况表>查询" "澄翊建设施工材料管理系统" 4
shoot tab-reqcompare.png "tab:申请采购对比预算>查询" "提示" 3
shoot tab-settlequery.png "tab:材料结算查询>查询" "提示" 3
shoot tab-consume.png "tab:工程耗料查询" "澄翊建设施工材料管理系统"
shoot tab-mattype.png "tab:材料大类成本分析" "澄翊建设施工材料管理系统" 4
shoot tab-laborquery.png "tab:人工成本查询>查询" "澄翊建设施工材料管理系统" 6
seedlabour
shoot tab-laborquery.png "tab:人工成本查询>查询" "澄翊建设施工材料管理系统" 6
shoot dlg-schedule.png "tab:人工成本管理>进度计划" "施工进度计划" 4
shoot tab-labor.png "tab:人工成本管理" "澄翊建设施工材料管理系统" 4
shoot dlg-labor.png "tab:人工成本管理>btnAddLabor" "施工条目明细" 3
seedfees
shoot tab-otherfee.png "tab:其他费用管理" "澄翊建设施工材料管理系统" 4
shoot dlg-otherfee.png "tab:其他费用管理>新增" "费用信息" 4
seedopenings
shoot tab-openings.png "tab:供应商期初帐" "澄翊建设施工材料管理系统" 4
shoot dlg-opening.png "tab:供应商期初帐>新增" "费用信息" 4
shoot tab-machinery-empty.png "tab:机械设备管理" "澄翊建设施工材料管理系统" 4
seedmachines
shoot tab-machinery.png "tab:机械设备管理" "澄翊建设施工材料管理系统" 4
shoot tab-machinery-repair.png "tab:机械设备管理>page:维修记录" "澄翊建设施工材料管理系统" 5
shoot tab-machinery-usage.png "tab:机械设备管理>page:机械设备使用汇总>btnSearch" "澄翊建设施工材料管理系统" 6
shoot tab-machinery-total.png "tab:机械设备管理>page:机械设备数量汇总>btnSearch1" "澄翊建设施工材料管理系统" 6
shoot dlg-machine.png "tab:机械设备管理>btnAddJX" "机械信息" 4
shoot dlg-machine-use.png "tab:机械设备管理>btnAlterUse" "机械使用记录" 4
for pair in repair:维修记录:btnAlterWX:机械维修记录 zj:机械折旧:btnAlterZJ:机械折旧记录 qtf:其他费用:btnAlterQTF:机械其他费记录 \
            fuel:加油记录:btnAlterFuel:机械加油记录; do
  IFS=: read -r file page command title <<<"$pair"
  shoot "dlg-machine-$file.png" "tab:机械设备管理>page:$page>$command" "$title" 5
done
shoot tab-rptsum.png "tab:汇总报表" "澄翊建设施工材料管理系统" 4
shoot dlg-rptedit.png "tab:汇总报表>mnuAdd" "报表编辑" 4
shoot dlg-sql.png ShowSQLForm "执行SQL" 3
# the connection dialog of a start whose data file is not there (a long path, as a site keeps it)
cp "$APPDIR/Conf/NodeInfo.ini" "$WORK/NodeInfo.ini"
printf '[NodeInfo]\nConnectionStr=Provider=SQLite;Data Source=%s\n' \
  "$WORK/项目资料/二〇二六年度/城南安置房二期3号楼/材料管理数据/ResourceDB-备份.db" > "$APPDIR/Conf/NodeInfo.ini"
shoot dlg-connection.png - "数据库连接" 3
cp "$WORK/NodeInfo.ini" "$APPDIR/Conf/NodeInfo.ini"
stop_display
start_display 960x720
shoot main-narrow.png "page:系统设置" "澄翊建设施工材料管理系统"
