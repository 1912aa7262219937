// Cell values and drawing of the data-aware grid: what the grid class asks
// before it shows anything of a record.
#include "dbgrid/DBGrid.h"

bool TgrCustomDBGrid::HasActiveData() { return !dataBound_ || dataActive_ || IsDesigning(); }
