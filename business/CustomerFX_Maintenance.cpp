// The calls of the database's customer maintenance procedures, and the statement a query
// runs as written.
#include "business/CustomerFX.h"

#include "framework/StoredProcCL.h"

#include "platform/data/SQLTimeStamp.h"

namespace {

const QString DeleteOldCustomersProcedure = QStringLiteral("DeleteOldCustomers");
const QString DeleteInvalidCustomersProcedure = QStringLiteral("DeleteInvalidCustomers");
const QString CopyAllotmentsProcedure = QStringLiteral("CopyAllotments");
const QString CopyAttachmentsProcedure = QStringLiteral("CopyCustomerAttachments");

// Parameter names carry the leading @ of the procedure's own declaration. Callers add their
// integers before the procedure is opened or executed.
void AddInteger(TExtStoredProc &AProcedure, const QString &AName, int32_t AValue)
{
    AProcedure.Params().CreateParam(TFieldType::ftInteger, AName, TParamType::ptInput).SetAsInteger(AValue);
}

// Opens the procedure and reads what it reports in its result row.
TDeleteInfo ReadDeleteInfo(TExtStoredProc &AProcedure)
{
    // Open is used instead of ExecProc because the figures come back as a row. Parameters have to
    // be in place by now.
    AProcedure.Open();
    TDeleteInfo info;
    // Without a row, info goes back as TDeleteInfo constructs it. With several rows, the first one
    // is read.
    if (!AProcedure.IsEmpty()) {
        info.Deleted = AProcedure.FieldByName(QStringLiteral("Deleted"))->AsInteger();
        info.TotalRowsAffected = AProcedure.FieldByName(QStringLiteral("TotalRowsAffected"))->AsInteger();
        info.TimeSpent = SQLTimeStampToDateTime(AProcedure.FieldByName(QStringLiteral("TimeSpent"))->AsSQLTimeStamp());
    }
    AProcedure.Close();
    return info;
}

} // namespace

void TCustomerFX::WriteOwnStatement(const QStringList &ALines)
{
    // CreateSQL runs before SQL() is used. The lines then replace the earlier text inside one
    // update, so listeners see one change instead of one per line.
    CreateSQL();
    SQL().BeginUpdate();
    SQL().Clear();
    SQL().AddStrings(ALines);
    SQL().EndUpdate();
}

TDeleteInfo TCustomerFX::DeleteOldCustomers(TXState aState, TProgramPart DeletedBy)
{
    // Runs on the caller's state, and the method neither commits nor drops it.
    TExtStoredProc procedure(nullptr, DeleteOldCustomersProcedure, aState);
    AddInteger(procedure, QStringLiteral("@DeletedFrom"), static_cast<int32_t>(DeletedBy));
    return ReadDeleteInfo(procedure);
}

TDeleteInfo TCustomerFX::DeleteInvalidCustomers(TXState aState)
{
    TDeleteInfo info;
    // A null aState makes this method get a state of its own, which it must drop on both the
    // normal and the failing path. A caller's state is left alone.
    const bool ownState = !aState;
    TXState state = ownState ? TXState::Get(QStringLiteral("TCustomerFX.DeleteInvalidCustomers")) : aState;
    // Stays false when the database lacks the procedure. An own state is then dropped with false,
    // and the caller gets a default TDeleteInfo instead of an error.
    bool ran = false;
    try {
        if (TStoredProcCL::StoredProcExists(state, DeleteInvalidCustomersProcedure)) {
            // Local to this block, so it is destroyed before the state it uses is dropped.
            TExtStoredProc procedure(nullptr, DeleteInvalidCustomersProcedure, state);
            info = ReadDeleteInfo(procedure);
            ran = true;
        }
    } catch (...) {
        // The rethrow skips the drop at the end, so an own state has to be released here, with
        // false because the run did not finish.
        if (ownState)
            TXState::Drop(state, false);
        throw;
    }
    // Only what the procedure did is committed.
    if (ownState)
        TXState::Drop(state, ran);
    return info;
}

void TCustomerFX::CopyAllotments(TXState aState, int32_t aBaseCustomer, int32_t aTargetCustomer, int32_t aHotelNumber)
{
    // ExecProc is enough here, as no result row is read.
    TExtStoredProc procedure(nullptr, CopyAllotmentsProcedure, aState);
    AddInteger(procedure, QStringLiteral("@BaseCustomer"), aBaseCustomer);
    AddInteger(procedure, QStringLiteral("@TargetCustomer"), aTargetCustomer);
    AddInteger(procedure, QStringLiteral("@HotelNumber"), aHotelNumber);
    procedure.ExecProc();
}

void TCustomerFX::CopyAttachments(TXState aState, int32_t aBaseCustomer, int32_t aTargetCustomer)
{
    // This procedure names its parameters From and To, where CopyAllotments uses Base and Target;
    // the base customer is the source.
    TExtStoredProc procedure(nullptr, CopyAttachmentsProcedure, aState);
    AddInteger(procedure, QStringLiteral("@FromCustomerNumber"), aBaseCustomer);
    AddInteger(procedure, QStringLiteral("@ToCustomerNumber"), aTargetCustomer);
    procedure.ExecProc();
}
