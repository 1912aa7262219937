#pragma once
// One record's row or one record cell presented as the grid control's row
// proxy and cell facade: every property reads and writes the data-aware
// grid's accessors by record, so code written against the plain grid's
// facades works on records. A bound row is DefaultRowHeight high, visible,
// unchanged and in its window place; its Selected is the record's
// selection.
//
// A facade also carries what a form file or a layout gives a record before
// the record can be named: while a bound layout is read (the grid's
// streamed-DataBound flag, or a facade of an item being read) the
// properties land in a staged record that belongs to the facade and is in
// no store, and each property marks its id in AssignedProps. While the
// grid applies streamed items (ApplyingStreamedItems) the getters answer
// the staged record and the setters pass to the grid only what was marked,
// so assigning a facade to itself applies exactly the properties the file
// gave. The four picture options share id 24: one of them read applies all
// four, the others with dopDefault.

#include "grid/GridCellProps.h"
#include "grid/GridColRow.h"

class TgrCustomDBGrid;
class TgrDBCellElement;
class TgrDBRowElement;

enum TgrFacadeRegime { frDirect, frStaging, frApplying };

class TgrDBCell : public TgrCell {
public:
    TgrDBCell(TgrCustomDBGrid* grid, const Variant& dataRow, Integer dataCol);
    ~TgrDBCell() override;

    TFont* GetFont() const override;
    void SetFont(TFont* value) override;
    void SetParentFont(bool value) override;
    void SetButtonType(TgrButtonType value) override;
    void SetCombo(TgrCombo* value) override;
    TgrCombo* CreateCombo() override;
    bool GetKeepFontObject() const override;
    void SetKeepFontObject(bool value) override;
    // Applying, a facade assigned to itself hands its staged values on.
    void Assign(const TPersistent* source) override;

    // The record staged for this facade's DataCol and DataRow (made on
    // first use, never in a store).
    TgrDBCellElement* StagedElement() const;
    // Keeps a value in the staged record and marks its id.
    void Stage(TgrPropId id, const Variant& value, TgrPictureKind kind = pkNoPicture);
    TgrFacadeRegime Regime() const;
    // Set by an item being read: the facade stages whatever the grid's
    // flags say.
    bool Staging = false;
    TgrPropIdSet AssignedProps;
    TgrCustomDBGrid* DBGrid;

protected:
    Variant Get(TgrPropId id, TgrPictureKind kind = pkNoPicture) const override;
    void Set(TgrPropId id, const Variant& value, TgrPictureKind kind = pkNoPicture) override;

private:
    // Stages the value (False) or says whether it goes to the grid.
    bool ForGrid(TgrPropId id, const Variant& value, TgrPictureKind kind);
    mutable TgrDBCellElement* staged_ = nullptr;
};

class TgrDBRow : public TgrDesignRow {
public:
    TgrDBRow(TgrCustomDBGrid* grid, const Variant& dataRow);
    ~TgrDBRow() override;

    Variant Get(TgrPropId id, TgrPictureKind kind = pkNoPicture) const override;
    void Set(TgrPropId id, const Variant& value, TgrPictureKind kind = pkNoPicture) override;
    // The row's own font (staging: the staged font, made on first use).
    TFont* GetFont() const;
    void SetFont(const TFont* value);
    TgrCombo* CreateCombo();
    bool GetKeepFontObject() const;
    void SetKeepFontObject(bool value);
    // Another record's row (or, applying, this one): every property but
    // the font, then the combo, ParentFont, and the font when it is the
    // row's own. Any other source as the row proxy's.
    void Assign(const TPersistent* source) override;
    TgrDBRowElement* StagedElement() const;
    // Keeps a value in the staged record and marks its id.
    void Stage(TgrPropId id, const Variant& value, TgrPictureKind kind = pkNoPicture);
    TgrFacadeRegime Regime() const;
    bool Staging = false;
    // Staged selection (id 9).
    bool Selected = false;
    TgrPropIdSet AssignedProps;
    TgrCustomDBGrid* DBGrid;

    // Registers the published properties of the row facade.
    static void RegisterPublished();

private:
    bool ForGrid(TgrPropId id, const Variant& value, TgrPictureKind kind);
    mutable TgrDBRowElement* staged_ = nullptr;
};
