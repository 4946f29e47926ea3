/*
 * Adds the rows that link a stored value to its setting and hotel, and prepares two selects that
 * start from those links. AppendValue runs its insert at once, whereas the select methods merely
 * fill the object's SQL text and leave opening it to the caller.
 */
#include "business/HotelSetupValueXTabFX.h"

#include "platform/core/StrUtils.h"

THotelSetupValueXTabFX::THotelSetupValueXTabFX(TComponent *AOwner, TXState AState)
    : TBaseHotelSetupValueXTabFX(AOwner, AState, StaticClassName())
{
}

void THotelSetupValueXTabFX::AppendValue(TXState AState, int32_t AHotelSetupNumber, int32_t ACustomerNumber,
                                         int32_t AValueNumber)
{
    // The value row has to exist first, because AValueNumber is the key
    // THotelSetupValueFX::AppendValue returns. Using the same state for both keeps value and link
    // in one transaction.
    TTemporaryInstance<THotelSetupValueXTabFX> insert(AState);
    insert->Insert();
    insert->Properties()->SetHotelSetupNumber(AHotelSetupNumber);
    insert->Properties()->SetCustomerNumber(ACustomerNumber);
    insert->Properties()->SetFK_ValueNumber(AValueNumber);
    insert->ExecSQL(false, true);
}

void THotelSetupValueXTabFX::SelectCustomerNumbersWithSettingEnabled(const QString &ASettingName)
{
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectCustomerNumbersWithSettingEnabled"),
                    QStringLiteral("SELECT HotelSetupValueXTab.customernumber FROM HotelSetupValueXTab WITH (NOLOCK)"));
    // The name goes into the text as a literal, so QuotedStr is needed to add the quotes and
    // double any inside it: a'b becomes 'a''b'.
    SelectSQL().Add(QStringLiteral("INNER JOIN HotelSetup WITH (NOLOCK) ON HotelSetup.HotelSetUpNumber = "
                                   "HotelSetupValueXTab.HotelSetupNumber AND HotelSetup.SearchKey = ")
                    + QuotedStr(ASettingName));
    // Only the stored text 1 matches, as SetSettingBool writes it. A hotel without a value of its
    // own has no link row and is not listed, whatever the installation-wide value is.
    SelectSQL().Add(QStringLiteral("INNER JOIN HotelSetupValue WITH (NOLOCK) ON HotelSetupValue.PK_ValueNumber = "
                                   "HotelSetupValueXTab.FK_ValueNumber AND HotelSetupValue.KeyValue = '1'"));
    SelectSQL().EndUpdate();
}

void THotelSetupValueXTabFX::SelectForHotelSearchDetail()
{
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*THotelSetupFX.SelectForHotelSearchDetail*/SELECT HotelSetupValue.KeyValue, "
                                   "Customer.LastName, HotelSetup.HotelSetupNumber"));
    SelectSQL().Add(QStringLiteral("FROM HotelSetupValueXTab WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("INNER JOIN HotelSetupValue WITH (NOLOCK) ON HotelSetupValue.PK_ValueNumber = "
                                   "HotelSetupValueXTab.FK_ValueNumber"));
    // The joins are inner joins, so a link whose value, setting or customer is missing gives no
    // row. No condition limits the setting, so links of all settings are included.
    SelectSQL().Add(QStringLiteral("INNER JOIN HotelSetup WITH (NOLOCK) ON HotelSetup.HotelSetupNumber = "
                                   "HotelSetupValueXTab.HotelSetupNumber"));
    SelectSQL().Add(QStringLiteral("INNER JOIN Customer WITH (NOLOCK) ON Customer.CustomerNumber = "
                                   "HotelSetupValueXTab.CustomerNumber"));
    SelectSQL().EndUpdate();
    // HotelNumber is not among the selected columns. SQL Server accepts that for a plain select
    // but would reject it if DISTINCT were added.
    SetOrderBySQL(QStringLiteral("ORDER BY Customer.HotelNumber"));
}
