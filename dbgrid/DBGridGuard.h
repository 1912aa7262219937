#pragma once
// Nesting counters and scoped locks of the data-aware grid's files.

#include <string>

#include "grid/TSGrid.h"
#include "platform/core/Types.h"

class TDataSet;

// Raises a counter for a scope and lowers it again, also when an
// exception passes; the counter never goes below 0.
class TCounterGuard {
public:
    explicit TCounterGuard(Integer& counter) : counter_(counter) { ++counter_; }
    ~TCounterGuard() {
        if (counter_ > 0) --counter_;
    }
    TCounterGuard(const TCounterGuard&) = delete;
    TCounterGuard& operator=(const TCounterGuard&) = delete;

private:
    Integer& counter_;
};

// Gives a variable a value for a scope and puts the old one back, also
// when an exception passes.
template <class T>
class TScopedValue {
public:
    TScopedValue(T& variable, T value) : variable_(variable), old_(variable) { variable_ = value; }
    ~TScopedValue() { variable_ = old_; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& variable_;
    T old_;
};

// Holds the grid's update lock for a scope.
class TUpdateLockScope {
public:
    explicit TUpdateLockScope(TgrBaseGrid* grid) : grid_(grid) { grid_->LockUpdate(); }
    ~TUpdateLockScope() { grid_->UnlockUpdate(); }
    TUpdateLockScope(const TUpdateLockScope&) = delete;
    TUpdateLockScope& operator=(const TUpdateLockScope&) = delete;

private:
    TgrBaseGrid* grid_;
};

// Keeps a dataset's current record for a scope that walks the dataset:
// the dataset's controls are disabled meanwhile, and at the end the record
// it stood on is current again and the controls are enabled, also when an
// exception passes. A record deleted meanwhile, or a dataset that was
// empty, leaves the dataset where the walk ended.
class TDataSetRecordGuard {
public:
    explicit TDataSetRecordGuard(TDataSet* ds);
    // Goes back now; an error on the way back reaches the caller, with the
    // controls enabled all the same.
    void Restore();
    // Goes back unless Restore did; an error on the way back is dropped
    // (another may be on its way).
    ~TDataSetRecordGuard();
    TDataSetRecordGuard(const TDataSetRecordGuard&) = delete;
    TDataSetRecordGuard& operator=(const TDataSetRecordGuard&) = delete;

private:
    TDataSet* ds_;
    std::string back_;
};
