#include "dbgrid/tests/DBGridTestSupport.h"

#include <QApplication>
#include <QFocusEvent>

#include "platform/data/DataSet.h"

namespace {

using DBGridComponent = DBGridFixture;

// The row of a position: a record beside one outside the window may be
// the window's first or last row.
TEST_F(DBGridComponent, PositionsBesideTheWindowAnswerItsEdgeRows) {
    Fill(30);
    Bind();
    const int v = int(grid->Rows());
    ASSERT_GE(v, 3);
    std::vector<std::string> bm(31);
    for (int id = 1; id <= 30; ++id) bm[id] = BookmarkOf(id);
    // The window shows records 6..5+v.
    table->First();
    table->MoveBy(5 + v - 1);
    ASSERT_EQ(NameAt(1), "N6");
    TgrGridData* w = grid->RecordWindow();
    const int last = 5 + v;
    struct Case {
        int id;
        TgrBkmPosKind kind;
        int row;
    } cases[] = {
        {6, bpPrior, 0},          {6, bpAt, 1},           {6, bpNext, 2},
        {5, bpNext, 1},           {5, bpPrior, 0},        {5, bpAt, 0},
        {last, bpNext, v + 1},    {last + 1, bpPrior, v}, {last + 1, bpNext, v + 1},
        {last + 1, bpAt, v + 1},  {1, bpPrior, 0},        {30, bpNext, v + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w->GetPositionRow({bm[c.id], c.kind}), c.row) << "record " << c.id << " kind " << int(c.kind);
    EXPECT_EQ(w->GetPositionRow(MakeBeforeFirstPosition()), 0);
    EXPECT_EQ(w->GetPositionRow(MakeAfterLastPosition()), v + 1);
    // Looking beside the window leaves the dataset where it was.
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), last);
    EXPECT_EQ(NameAt(1), "N6");
}

// A window grown at the end of the data fills from above: every row shows
// a record, the last one the last record, and the dataset stays on it.
TEST_F(DBGridComponent, AWindowGrownAtTheEndFillsFromAbove) {
    Fill(30);
    Bind();
    table->Last();
    const Integer v = grid->Rows();
    grid->SetBounds(0, 0, 400, grid->Height() + 4 * (grid->DefaultRowHeight() + 1));
    const Integer grown = grid->GetVisibleRecordCount();
    ASSERT_GT(grown, v);
    EXPECT_EQ(grid->Rows(), grown);
    EXPECT_EQ(NameAt(grown), "N30");
    EXPECT_EQ(NameAt(1), "N" + std::to_string(30 - grown + 1));
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 30);
    EXPECT_EQ(grid->GetCurrentDataRow(), Variant(table->GetBookmark()));
    // Taller than the data: every record shows once, from the first.
    grid->SetBounds(0, 0, 400, grid->Height() + 40 * (grid->DefaultRowHeight() + 1));
    EXPECT_EQ(grid->Rows(), 30);
    EXPECT_EQ(NameAt(1), "N1");
    EXPECT_EQ(NameAt(30), "N30");
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 30);
}

// The dialog grid takes its light heading when its window gets the focus,
// and gives it back when the window loses it.
TEST_F(DBGridComponent, DialogGridHeadingFollowsTheFocusOfItsWindow) {
    auto* odc = new TodcDBGrid(form);
    odc->SetParent(form);
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(odc->Widget(), &in);
    EXPECT_EQ(odc->HeadingColor(), TodcDBGrid::FocusedHeadingColor);
    QApplication::sendEvent(odc->Widget(), &out);
    EXPECT_EQ(odc->HeadingColor(), clBtnFace);
}

}  // namespace
