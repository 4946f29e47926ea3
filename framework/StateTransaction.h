#pragma once

#include "framework/BaseX.h"

#include <QString>

#include <type_traits>

// Runs AWork(TXState) in a pooled state of its own named AStateName, in a transaction:
// committed when AWork returns, rolled back when an exception leaves it (the exception passes
// on). Answers what AWork answers.
template<class TWork>
auto InStateTransaction(const QString &AStateName, TWork AWork)
{
    TXState state = TXState::Get(AStateName);
    try {
        if constexpr (std::is_void_v<decltype(AWork(state))>) {
            AWork(state);
            TXState::Drop(state, true);
        } else {
            auto result = AWork(state);
            TXState::Drop(state, true);
            return result;
        }
    } catch (...) {
        TXState::Drop(state, false);
        throw;
    }
}
