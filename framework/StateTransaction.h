#pragma once

#include "framework/BaseX.h"

#include <QString>

#include <type_traits>

// Runs AWork(TXState) in a pooled state of its own named AStateName, in a transaction:
// committed when AWork returns, rolled back when an exception leaves it (the exception passes
// on). Answers what AWork answers. A commit that fails has rolled back and given the state
// back already; its own error reaches the caller.
template<class TWork>
auto InStateTransaction(const QString &AStateName, TWork AWork)
{
    TXState state = TXState::Get(AStateName);
    // Only AWork's errors roll back here: the committing Drop gives the state back also when
    // it fails, so the state must not be dropped a second time.
    const auto work = [&]() -> decltype(auto) {
        try {
            return AWork(state);
        } catch (...) {
            TXState::Drop(state, false);
            throw;
        }
    };
    if constexpr (std::is_void_v<decltype(AWork(state))>) {
        work();
        TXState::Drop(state, true);
    } else {
        auto result = work();
        TXState::Drop(state, true);
        return result;
    }
}
