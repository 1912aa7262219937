#pragma once
// The row and cell items of a data-aware grid's form file. A cell item is
// its "DataCol", its facade's properties ("Cell.Color", "Cell.Font.Name"
// ...) and last "DataRow" (the bookmark text or the record id); a row item
// its "Row." properties and "DataRow". Because the record comes last, an
// item read from a file stages its properties in a facade of its own
// (DBGridRecordFacades.h); the grid keeps the collections read and applies
// them once its dataset is open (ApplyItems), each item assigning its
// facade to itself so that exactly the properties the file gave reach the
// record. Files written before the facades held "Prop<id>" values; those
// are still read, staged by id.

#include <memory>
#include <string>

#include "dbgrid/DBGridData.h"
#include "dbgrid/DBGridRecordFacades.h"
#include "grid/GridForm.h"
#include "platform/core/Variant.h"

class TgrCustomDBGrid;
class TgrDBRowCollection;
class TgrDBCellCollection;

class TgrDBRowItem : public TgrCollectionItem {
public:
    explicit TgrDBRowItem(TgrDBRowCollection* collection);
    ~TgrDBRowItem() override;
    // The item's facade pointed at its record.
    TgrDBRow* GetRow();
    void WriteItem(TWriter& writer) override;
    bool ReadItemProperty(const std::string& name, TReader& reader) override;

    Variant DataRow = EmptyDataRow();

private:
    // While the collection is read the item has a facade of its own.
    std::unique_ptr<TgrDBRow> ownRow_;
    TgrDBRow* row_ = nullptr;
};

class TgrDBRowCollection : public TgrPropCollection {
public:
    TgrDBRowCollection(TgrCustomDBGrid* grid, bool reading);
    ~TgrDBRowCollection() override;
    TgrCollectionItem* Add() override;
    // The shared facade of the items that are written.
    std::unique_ptr<TgrDBRow> CreateRow();
    TgrDBRow* SharedRow() const { return row_.get(); }
    bool Reading() const { return reading_; }
    TgrCustomDBGrid* DBGrid() const { return grid_; }
    // Hands every item's staged properties to its record and frees the
    // item; an item that raises stays, with those after it.
    void ApplyItems();

private:
    TgrCustomDBGrid* grid_;
    bool reading_;
    std::unique_ptr<TgrDBRow> row_;
};

class TgrDBCellItem : public TgrCollectionItem {
public:
    explicit TgrDBCellItem(TgrDBCellCollection* collection);
    ~TgrDBCellItem() override;
    TgrDBCell* GetCell();
    void WriteItem(TWriter& writer) override;
    bool ReadItemProperty(const std::string& name, TReader& reader) override;

    Integer DataCol = 0;
    Variant DataRow = EmptyDataRow();

private:
    std::unique_ptr<TgrDBCell> ownCell_;
    TgrDBCell* cell_ = nullptr;
};

class TgrDBCellCollection : public TgrCellCollection {
public:
    TgrDBCellCollection(TgrCustomDBGrid* grid, bool reading);
    ~TgrDBCellCollection() override;
    TgrCollectionItem* Add() override;
    // The facade of a record cell (TgrDBCell), DataCol 0 and an empty
    // DataRow.
    std::unique_ptr<TgrCell> CreateCell() override;
    TgrDBCell* SharedDBCell() const { return shared_.get(); }
    bool Reading() const { return reading_; }
    TgrCustomDBGrid* DBGrid() const { return grid_; }
    void ApplyItems();

private:
    TgrCustomDBGrid* grid_;
    bool reading_;
    std::unique_ptr<TgrDBCell> shared_;
};
