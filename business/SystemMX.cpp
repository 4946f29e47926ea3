/*
 * Builds the identifier text of a program part from a fixed table, a hotel setting and, if that
 * setting is on, a query for the database id. The data set overrides all end in one helper that
 * throws.
 */
#include "business/SystemMX.h"

#include "business/HotelSetupTX.h"

#include "framework/BaseX_Query.h"

#include "platform/core/Exception.h"

#include <array>

namespace {

// The identifier of each program part by its ordinal; empty for the parts without one.
const std::array<QString, ProgramPartCount> ModuleIdentifiers = [] {
    // Every entry starts as an empty string, so a part that is not set below needs no line of its
    // own.
    std::array<QString, ProgramPartCount> identifiers;
    const auto set = [&](TProgramPart APart, const char *AIdentifier) {
        identifiers[static_cast<size_t>(APart)] = QString::fromLatin1(AIdentifier);
    };
    set(TProgramPart::ppMarketing, "{CD68051F-C111-426E-9953-96A14EABFB96}");
    set(TProgramPart::ppReception, "{E40A0C6B-181A-4963-8B69-F4B34B0FC004}");
    set(TProgramPart::ppCashier, "{5A0CF161-D352-11D5-BF40-0050BA1269C9}");
    set(TProgramPart::ppHotelSetup, "{A11CEA09-F94B-43D8-869B-529A1FA70C6D}");
    set(TProgramPart::ppManagement, "{7A5DDD52-B9D2-4827-AB8F-96A47E61F564}");
    set(TProgramPart::ppReports, "{EAE60E27-F27D-43EC-A7FA-B1629B4B7874}");
    set(TProgramPart::ppKestrane, "{B80636C3-7D31-48DD-A0DE-ACE5B105E13E}");
    set(TProgramPart::ppNightAudit, "{62A1565A-1CE3-4C36-8408-4E1DD0C8E3A5}");
    return identifiers;
}();

// The database's id on the default state, as text.
QString DatabaseId()
{
    TBaseQuery query;
    query.SQL().SetText(QStringLiteral("/*TSystemMX.GetUniqueModuleID*/select db_id()"));
    query.Open();
    return query.Fields(0)->AsString();
}

// Being noreturn, it lets ApplyData and GetMasterDataset end without a return value.
[[noreturn]] void Abstract()
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

} // namespace

QString TSystemMX::GetUniqueModuleID(TProgramPart Module)
{
    // The ordinal is used as an index without a range check, so Module must be a declared part
    // below ProgramPartCount.
    const QString identifier = ModuleIdentifiers[static_cast<size_t>(Module)];
    if (!THotelSetupTX::SettingBool(TSetting::hsInstancePerDatabase))
        return identifier;
    // With database id 7 the result is "__7__" followed by the identifier. The query runs only on
    // this path.
    return QStringLiteral("__") + DatabaseId() + QStringLiteral("__") + identifier;
}

void TSystemMX::DiscardData()
{
    Abstract();
}

bool TSystemMX::ApplyData()
{
    Abstract();
}

TClientDataSet *TSystemMX::GetMasterDataset()
{
    Abstract();
}
