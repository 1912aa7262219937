#pragma once
// While a store action waits for another program to finish saving to the
// database: the windows keep painting, and after a moment a window says
// what the program waits for, with Cancel to stop waiting. Behind a header
// without desktop headers (the store's sources include the dataset
// headers, which cannot meet them).

#include <cstdint>
#include <string>

// What a store action does, for the words the user reads.
enum class TStoreWork { Saving, Opening, Reading };

// How long one wait lasts (on the process clock) before its window shows.
inline constexpr std::uint64_t kStoreWaitShownAfterMs = 1000;

// The window's words, by what the action does (file: the database file).
std::string StoreWaitText(const std::string& file);
std::string StoreWaitCancelText(TStoreWork work);

// One step of a wait for another program's lock, on the user-interface
// thread (elsewhere it does nothing and the wait goes on); `first` at the
// first step of each wait. The shown windows are painted; from
// kStoreWaitShownAfterMs into the wait the wait window shows and takes the
// user's input, the other windows none. False once the user stopped
// waiting there (Cancel, Esc or its close box).
bool StoreWaitStep(bool first, TStoreWork work, const std::string& file);
// The wait is over (the action ended, or the program asks the user
// something): the wait window goes. Nothing happens when none shows.
void StoreWaitEnd();
