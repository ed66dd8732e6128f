#pragma once
// The docking seam: what a document form gives the shared material picker and gets from it.
//
// One picker serves the whole program (the master-data hub hands it out as basic service 1). A document
// takes it when its tab is activated: it docks the picker into a widget of its own (TDockedPicker does that
// and undocks it again when the document form goes), then sets its callbacks, its project and its kind.
// Every setting replaces the previous document's, so a document sets all of them, passing nullptr for the
// callbacks it does not take. A double-click in the picker's list hands the chosen material to the callback
// as a one-element TResRecArray; the pane prices/batches of the document's kind come with it.
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/MaterialTypes.h"

#include <QPointer>
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace senvara::organisation {
class TProjectInfo;
}

namespace senvara::materials {

class TResource;

// The kinds of document the picker lays itself out for.
enum class TReceiptKind : int {
    None = -1,
    BudgetPlan = 1,
    PurchasePlan = 2,     // purchase plan and purchase contract
    StockIn = 3,          // bought stock-in, direct in-out
    ReturnToSupplier = 4, // also sales return
    Issue = 5,            // also lease out, depreciation, tool borrowing
    ReturnToStore = 6,
    Transfer = 7,
    Loss = 8,
    Requisition = 9, // also quick entry, supply import, substitution library: no side panes
    Kind10 = 10,
    Kind11 = 11,
    Sale = 12,
};

using TSelectMaterials = std::function<void(QObject *sender, const TResRecArray &materials)>;

class TMaterialPicker {
public:
    virtual ~TMaterialPicker() = default;

    // ---- docking ----
    // The picker fills host (a layout is made when host has none) and is shown. Docking into another host
    // takes it from the previous one.
    virtual void DockInto(QWidget *host) = 0;
    // Closes the picker and takes it out of host; nothing when it sits elsewhere.
    virtual void Undock(QWidget *host) = 0;
    virtual QWidget *Host() const = 0;

    // ---- the docking document's settings ----
    virtual void SetOnSelectMaterials(TSelectMaterials callback) = 0;
    virtual TSelectMaterials OnSelectMaterials() const = 0;
    // The document's project (the workspace's one project record, not a copy); the panes list its history.
    virtual void SetProject(const organisation::TProjectInfo *project) = 0;
    virtual void SetReceiptKind(TReceiptKind kind) = 0;
    virtual TReceiptKind ReceiptKind() const = 0;
    virtual void SetPartyAMode(bool ownerSupplied) = 0;
    // The price columns of the list (参考价) and of every pane (documents pass the visibility of their own unit price
    // column).
    virtual void SetPriceColumnsVisible(bool visible) = 0;
    // One pane's prices withheld as well (a pane listing the lines of a kind whose price the user's rights withhold),
    // or no longer; what SetPriceColumnsVisible hides stays hidden.
    virtual void SetPanePriceWithheld(TResPaneKind kind, bool withheld) = 0;
    virtual void SetOnSupplierPriceSelected(TSupplierPricePicked callback) = 0;
    virtual void SetOnInLibPriceSelected(TInLibPricePicked callback) = 0;
    virtual void SetOnOutLibPriceSelected(TOutLibPricePicked callback) = 0;
    virtual void SetOnBatchSelected(TInLibPricePicked callback) = 0;
    virtual void SetOnSalePriceSelected(TInLibPricePicked callback) = 0;

    // ---- listing and lookups ----
    // Mode 0: the materials whose field contains text, from the database (every match); mode 1: at most 50
    // materials of the cache whose field matches (NAME typed in letters matches the pinyin initials). Field
    // names are the material table's columns ("RESNO", "NAME", "SPEC", ...); other modes do nothing.
    virtual void ListMaterials(int mode, const QString &field, const QString &text) = 0;
    // From the cache (nullptr when not there); the material stays owned by the picker.
    virtual TResource *FindResource(const QString &id) = 0;
    // The record is cleared first; true when a material was found.
    virtual bool FindResRecByID(const QString &id, TResRec &rec) = 0;
    virtual bool FindResRecByNo(const QString &resNo, TResRec &rec) = 0;
    // By number, name, specification and unit, else by name, specification and unit (cache, then database).
    virtual bool FindResRec(const QString &resNo, const QString &name, const QString &spec, const QString &unit,
                            TResRec &rec) = 0;
    // The materials read again from the library (a document found one of its lines' materials gone): what the
    // list offers and the look-ups find are the library as it is now. Returns when they are.
    virtual void ReloadMaterials() = 0;

    // ---- the panes ----
    virtual bool ShowInLibPrices(const QString &resId, const QString &proNo) = 0;
    virtual bool ShowOutLibPrices(const QString &resId, const QString &proNo) = 0;
    virtual bool ShowSalePrices(const QString &resId, const QString &proNo) = 0;
    // The shares of quantity over the material's batches (the named batch first); taken: what the document's other
    // lines take of a batch (depot and batch), not there for these shares (a batch taken whole is not offered).
    virtual bool AllocateBatches(const QString &resId, const QString &proNo, const QString &batchNo, double quantity,
                                 const TBatchInfoRecArray &taken, TBatchInfoRecArray &batches) = 0;
    virtual void ShowSupplyRecords(const TMatSupplyRec &rec) = 0;
    virtual void DeleteSupplyRecords(const TMatSupplyRecArray &lines) = 0;
};

// The picker behind an object handed out by a service (nullptr when it is none).
TMaterialPicker *AsMaterialPicker(QObject *object);

// A document form's hold on the shared picker: docks it into host, and undocks it when the hold is dropped
// (the picker outlives every document form). Holding none is allowed: the program may run without one.
class TDockedPicker {
public:
    TDockedPicker() = default;
    TDockedPicker(TMaterialPicker *picker, QWidget *host) { Dock(picker, host); }
    ~TDockedPicker() { Release(); }
    TDockedPicker(const TDockedPicker &) = delete;
    TDockedPicker &operator=(const TDockedPicker &) = delete;

    void Dock(TMaterialPicker *picker, QWidget *host);
    void Release();
    TMaterialPicker *Picker() const { return m_picker; }
    TMaterialPicker *operator->() const { return m_picker; }
    explicit operator bool() const { return m_picker != nullptr; }

private:
    TMaterialPicker *m_picker = nullptr;
    QPointer<QObject> m_pickerObject; // a picker that is an object: once destroyed it is never touched
    bool m_watched = false;
    QPointer<QWidget> m_host;
};

// A window that borrows the shared picker while it is open (the substitution library, the supply import): it
// takes the picker from wherever it sits (a document form's panel) with its own callback and kind, and gives it
// back as it was, the callback, the kind and the place, when it returns it (or goes).
class TBorrowedPicker {
public:
    TBorrowedPicker() = default;
    ~TBorrowedPicker() { Return(); }
    TBorrowedPicker(const TBorrowedPicker &) = delete;
    TBorrowedPicker &operator=(const TBorrowedPicker &) = delete;

    void Borrow(TMaterialPicker *picker, QWidget *host, TReceiptKind kind, TSelectMaterials onSelect);
    void Return();
    TMaterialPicker *Picker() const { return Alive() ? m_picker : nullptr; }
    TMaterialPicker *operator->() const { return Picker(); }
    explicit operator bool() const { return Picker() != nullptr; }

private:
    bool Alive() const { return m_picker && (!m_watched || m_pickerObject); }

    TMaterialPicker *m_picker = nullptr;
    QPointer<QObject> m_pickerObject;
    bool m_watched = false;
    QPointer<QWidget> m_host;
    // what the picker was before it was borrowed
    QPointer<QWidget> m_ownerHost;
    TSelectMaterials m_ownerSelect;
    TReceiptKind m_ownerKind = TReceiptKind::None;
};

} // namespace senvara::materials
