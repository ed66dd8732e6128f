/*
 * Stands in for the user, the printer and the filled database that report code needs, so that
 * prints can run inside a test. PreviewCatcher copies what each modal preview holds into a
 * ShownReport, which tests read back through Cell, while PrintToFiles replaces the printer factory
 * of the preview form for as long as it lives. The ReportsDbTest helpers share the one connection
 * that SetUp opens, so they depend on it having succeeded. Both table builders create TBRESOURCE,
 * so a test calls one or the other on its database.
 */
#include "ReportsTestSupport.h"

#include "platform/report/ReportExpression.h"

namespace reportstest {

QString ShownReport::Cell(const QString &table, int row, const QString &field) const
{
    // An unknown table name gives empty text here; an unknown field is not checked, and the index
    // found for it goes straight to Value.
    const TReportTable *t = Table(table);
    return t ? ReportValueText(t->Value(row, t->FieldIndex(field))) : QString();
}

// The handler captures this, so a catcher must stay where it was built. m_scope is the last
// member: the list and the action exist before the handler is installed, and outlive it on
// destruction.
PreviewCatcher::PreviewCatcher(std::function<void(TReportPreviewForm &)> act)
    : m_act(std::move(act)), m_scope([this](QDialog &dlg) {
          auto *preview = qobject_cast<TReportPreviewForm *>(&dlg);
          // A dialog of another class is neither recorded nor rejected here.
          if (!preview)
              return;
          ShownReport shown;
          shown.templateFile = preview->TemplateFile();
          shown.generic = preview->UsesGenericLayout();
          shown.title = preview->windowTitle();
          shown.tables = preview->Tables();
          shown.pages = preview->Document().PageCount();
          // Texts of all pages run together in page order, so a test can't tell from the list
          // where a page ends.
          for (int p = 0; p < shown.pages; ++p)
              shown.texts << preview->Document().PageTexts(p);
          // Recorded before the action runs, so the entry holds the preview as it opened, and an
          // action that calls Last() finds its own preview there.
          m_shown << shown;
          if (m_act)
              m_act(*preview);
          // Closes the dialog after the action, so the action needn't do it and the caller's modal
          // run can return.
          preview->reject();
      })
{}

// The factory belongs to the form class and not to one form, so two of these alive at once would
// replace each other's, and the first destroyed would clear it for both.
PrintToFiles::PrintToFiles()
{
    TReportPreviewForm::SetPrinterFactory([this] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        // Read at each job, so a test can switch failPrinting between prints. The subfolder is not
        // created, which leaves the PDF printer with a path it can't open.
        const QString folder = failPrinting ? m_dir.filePath(QStringLiteral("missing/folder")) : m_dir.path();
        // The number rises for refused jobs too: after one failure the next file is job-2.pdf, not
        // job-1.pdf.
        printer->setOutputFileName(QDir(folder).filePath(QStringLiteral("job-%1.pdf").arg(++m_jobs)));
        return printer;
    });
}

PrintToFiles::~PrintToFiles()
{
    // The installed lambda holds this object's address, so it must be gone before the members are.
    TReportPreviewForm::SetPrinterFactory({});
}

// Sorted by name as text, so list order equals job order up to nine jobs; job-10.pdf comes before
// job-2.pdf.
QStringList PrintToFiles::Files() const
{
    QStringList files;
    for (const QString &f : QDir(m_dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        files << QDir(m_dir.path()).filePath(f);
    return files;
}

void ReportsDbTest::SetUp()
{
    db = std::make_unique<testenv::TestDatabase>(GetParam());
    SENVARA_REQUIRE_DB(*db);
    // Connects before the form gets the connection, and a failure ends SetUp here with the form
    // still unwired.
    ASSERT_TRUE(op.ConnectTo(db->connectionString()));
    form.DbOp = &op;
    // Fixed login and user names let a test compare what a print records about its user with known
    // text.
    form.Services.loginName = [] { return QStringLiteral("zhang"); };
    form.Services.userName = [] { return QStringLiteral("张会计"); };
}

void ReportsDbTest::Exec(const QString &sql, const QVariantList &params)
{
    // A failed ASSERT leaves only this function. The test is marked failed, but the caller carries
    // on with its next statement.
    ASSERT_TRUE(op.ExecSQL(sql, params)) << sql.toStdString();
}

// Turns each row into one string, so a row of 1 and X reads "1|X". A "|" inside a value is not
// escaped.
QStringList ReportsDbTest::Rows(const QString &sql, const QVariantList &params)
{
    QStringList out;
    std::unique_ptr<TDataSet> ds = op.OpenQuery(sql, params);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList cells;
        for (int i = 0; i < ds->FieldCount(); ++i)
            cells << ReportValueText(ds->Value(i));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList ReportsDbTest::LogRows()
{
    if (!op.TableExists(QStringLiteral("tbRptLog")))
        return {};
    // ID settles the order of entries that share a RECNO, which keeps the expected list the same
    // on each run.
    return Rows(QStringLiteral("SELECT USERNAME, DATANAME, RECNO, PRINTDATE FROM tbRptLog ORDER BY RECNO, ID"));
}

void ReportsDbTest::CreateDocumentTables()
{
    const TSqlDialect &d = op.Dialect();
    // The dialect supplies the type names, so the same table texts serve every backend the tests
    // run on.
    const QString s = d.ColumnType(ckString, 50), id = d.ColumnType(ckString, 16), f = d.ColumnType(ckFloat, 0),
                  i = d.ColumnType(ckInteger, 0), t = d.ColumnType(ckDateTime, 0);
    // The markers are numbered anew in each text: %3 is the date type in TBINLIB but the float
    // type in TBINLIBDETAIL. When adding a column, check the arg list below that very text.
    const QStringList tables = {
        QStringLiteral("TBRESOURCE (ID %1, RESNO %2, NAME %2, SPEC %2, UNT %2, RESTYPE %2)").arg(id, s),
        QStringLiteral(
            "TBINLIB (ID %1, PRONO %2, INLIBNO %2, ORIGINALNO %2, INLIBNAME %2, INLIBDATE %3, SUPPLIERSNAME %2, "
            "OPUSER %2, HANDLED %2, REMARK %2, KIND %4, PARTYAMAT %4, LIBNO %2)")
            .arg(id, s, t, i),
        QStringLiteral("TBINLIBDETAIL (ID %1, INLIBNO %2, RESID %2, QUANTITY %3, PRICE %3, BRAND %2, SEQ %4, LIBNO %2, "
                       "REMARK %2, BATCHNO %2, DISCOUNT %3)")
            .arg(id, s, f, i),
        QStringLiteral(
            "TBOUTLIB (ID %1, PRONO %2, OUTLIBNO %2, ORGOUTLIBNO %2, RECNAME %2, OUTLIBDATE %3, MATSTAFF %2, "
            "OPUSER %2, HANDLED %2, REMARK %2, KIND %4, PARTYAMAT %4)")
            .arg(id, s, t, i),
        QStringLiteral("TBOUTLIBDETAIL (ID %1, OUTLIBNO %2, RESID %2, GETQUANTITY %3, QUANTITY %3, PRICE %3, BRAND %2, "
                       "SEQ %4, LIBNO %2, REMARK %2)")
            .arg(id, s, f, i),
        QStringLiteral("TBALLOCATION (ID %1, PRONO %2, ALLOCATIONNO %2, RECNAME %2, ALLOCATIONDATE %3, RECKIND %4)")
            .arg(id, s, t, i),
        QStringLiteral("TBALLOCATIONDETAIL (ID %1, ALLOCATIONNO %2, RESID %2, QUANTITY %3, PRICE %3, SEQ %4)")
            .arg(id, s, f, i),
        QStringLiteral(
            "TBBATCHSTOCK (ID %1, PRONO %2, RESID %2, LIBNO %2, BATCHNO %2, QUANTITY %3, PRICE %3, RECTYPE %2)")
            .arg(id, s, f),
        QStringLiteral("TBDIRECTINOUT (ID %1, PRONO %2, INOUTNO %2, ORGRECNO %2, RECNAME %2, EDITDATE %3, INLIBNO %2, "
                       "OUTLIBNO %2, MATSTAFF %2, SUPPLIERNAME %2, OPUSER %2, HANDLED %2, SITE %2, REMARK %2)")
            .arg(id, s, t),
        QStringLiteral("TBDIRECTINOUTDETAIL (ID %1, INOUTNO %2, RESID %2, QUANTITY %3, PRICE %3, BRAND %2, SEQ %4, "
                       "LIBNO %2, REMARK %2)")
            .arg(id, s, f, i),
    };
    for (const QString &table : tables)
        Exec(QStringLiteral("CREATE TABLE ") + table);
}

void ReportsDbTest::CreatePurchaseOrderTables()
{
    const TSqlDialect &d = op.Dialect();
    const QString s = d.ColumnType(ckString, 50), f = d.ColumnType(ckFloat, 0), i = d.ColumnType(ckInteger, 0);
    Exec(QStringLiteral("CREATE TABLE TBRESOURCE (ID %1, RESNO %1, NAME %1, SPEC %1, UNT %1, RESTYPE %1)").arg(s));
    Exec(QStringLiteral("CREATE TABLE TBPURCHASEPLAN (ID %1, PRONO %1, PLANNO %1)").arg(s));
    Exec(QStringLiteral(
             "CREATE TABLE TBPURCHASEPLANDETAIL (ID %1, PLANNO %1, RESID %1, QUANTITY %2, PRICE %2, REMARK %1, "
             "BRAND %1, SEQ %3)")
             .arg(s, f, i));
    Exec(QStringLiteral("CREATE TABLE TBBUDGETPLAN (ID %1, PRONO %1, PLANNO %1)").arg(s));
    Exec(QStringLiteral("CREATE TABLE TBBUDGETPLANDETAIL (ID %1, PLANNO %1, RESID %1, QUANTITY %2, TENDERQTY %2)")
             .arg(s, f));
    // M2 has no SPEC, so a layout that joins name and specification meets a NULL.
    Exec(QStringLiteral(
        "INSERT INTO TBRESOURCE (ID, NAME, SPEC, UNT) VALUES ('M1','钢筋','Φ12','吨'), ('M2','水泥',NULL,'吨')"));
    // The doubled quote stores the number CG'1, which breaks a query that pastes the number into
    // its text instead of binding it. The rows name no columns, so they depend on the column order
    // above.
    Exec(QStringLiteral("INSERT INTO TBPURCHASEPLAN VALUES ('1','X','CG''1'), ('2','X','CG2'), ('3','Y','CG3')"));
    // Plan CG'1 comes to 10*2 + 4*5 = 40. Project X plans 10 + 3 = 13 of M1 against a budget of 8,
    // and the 100 of project Y shows at once in a sum that forgets the project.
    Exec(QStringLiteral(
        "INSERT INTO TBPURCHASEPLANDETAIL VALUES ('a','CG''1','M1',10,2,'','',1), ('b','CG''1','M2',4,5,'','',2), "
        "('c','CG2','M1',3,2,'','',1), ('d','CG3','M1',100,2,'','',1)"));
    Exec(QStringLiteral("INSERT INTO TBBUDGETPLAN VALUES ('1','X','YS1')"));
    Exec(QStringLiteral("INSERT INTO TBBUDGETPLANDETAIL VALUES ('a','YS1','M1',8,5)"));
}

void ReportsDbTest::AddMaterial(const QString &id, const QString &no, const QString &name, const QString &spec,
                                const QString &unit, const QString &type)
{
    // Values are bound, so a name with a quote can be passed as it is. One of the table builders
    // must have run first.
    Exec(QStringLiteral("INSERT INTO TBRESOURCE (ID, RESNO, NAME, SPEC, UNT, RESTYPE) VALUES (?,?,?,?,?,?)"),
         {id, no, name, spec, unit, type});
}

} // namespace reportstest
