/*
 * Guards Free: one atomic exchange turns a count of 0 into Destroying, and a count already at
 * Destroying passes too.
 */
#include "Kestrane/Units/qzInterfacedClasses.h"

namespace qzInterfacedClasses {

void TInterfacedCount::BeforeDestruction()
{
    if (FOwnedByComponent)
        return;
    int expected = 0;
    if (!FRefCount.compare_exchange_strong(expected, Destroying) && expected != Destroying)
        throw Exception(QStringLiteral("Invalid pointer operation"));
}

} // namespace qzInterfacedClasses
