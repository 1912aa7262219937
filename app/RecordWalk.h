#pragma once
// Walking a table without disturbing what its windows show. The controls
// bound to the table are held still while the cursor moves, and the cursor
// goes back to the record it stood on before the controls are let go, so
// they are told once, at the user's record; this holds also when the work
// in between throws.

#include <functional>

class TDataSet;

// Runs `run` with `data`'s controls held still, then puts the cursor back on
// the record it stood on and enables the controls. A record that `run`
// deleted leaves the cursor where `run` left it. When `run` or the way back
// fails, the controls are enabled all the same and the first failure is
// raised. With `data` missing or closed, `run` simply runs.
void KeepingPosition(TDataSet* data, const std::function<void()>& run);

// Visits the records of `data` from the first, keeping its position as
// KeepingPosition does; `visit` returns false to stop the walk there. A
// missing, closed or empty table is not visited.
void ForEachRecord(TDataSet* data, const std::function<bool()>& visit);
