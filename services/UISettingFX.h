#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseUISettingFX.h"

#include "platform/core/Set.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// What a UISetting row holds (column Type); the layout settings write uistZivaIniFile.
enum class TUISettingType { uistNone, uistZivaIniFile, uistHallScheduler, uistImportWizard, uistTellerImport };

// The settings that can be copied from one user to others, each by the name of its row.
enum class TUISettingKind { uiskCashierGuiOptions, uiskCashierInvoiceResult, uiskCashierInvoices };
using TUISettingKindSet = Set<TUISettingKind>;

struct TUISettingKindName
{
    QString DisplayName;
    QString SettingName;
};

// The display and setting name of each kind, in enumeration order.
const std::array<TUISettingKindName, 3> &UISettingKindNames();
inline constexpr std::array<TUISettingKind, 3> AllUISettingKinds = {
    TUISettingKind::uiskCashierGuiOptions, TUISettingKind::uiskCashierInvoiceResult, TUISettingKind::uiskCashierInvoices};

// The per-user layout settings (table UISetting): one Setting blob, the whole settings file
// as text, per user and Name. Each selection sets the statement; the caller opens it.
class TUISettingFX : public TBaseUISettingFX
{
    ORVANTA_CLASS(TUISettingFX)
public:
    explicit TUISettingFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The distinct names with an empty column DisplayName, for the settings editor.
    void Select4DslSettingEditor();
    // The users that have settings, with their login code and names; active, not deleted
    // staff other than the automatic day and night users, by first and last name. The
    // table's columns get the prefix "UIS".
    void Select4UserIdList();
    // The rows of the users that ACSV lists, separated by ",". Each item is read as an
    // integer (blanks around it allowed; an item that is no number counts as 0), and only
    // those integers reach the statement.
    void SelectByUserCSV(const QString &ACSV);
    // Copies every row of user UserIdSource to each user that UserIdDestCsv lists, after
    // deleting the rows of those users (the source's own rows stay, also when it is listed).
    // The batch is built once per query object, prepared, and run with the parameters Name
    // (the list) and UserIdNumber (the source). The list is read by the database function
    // dbo.iter_intlist_to_table_No_Dummy, which fails on an item that is no integer.
    void CopyDSLAll(int32_t UserIdSource, const QString &UserIdDestCsv);
    // In the open client data set: deletes the rows of the kind's setting name (without
    // regard to case) of every user AUserIdCSV lists (separated by ","; a non-number counts
    // as 0).
    void SettingDelete(TUISettingKind AKind, const QString &AUserIdCSV);
    // In the open client data set: appends a posted row of type 1 with the kind's setting
    // name and ASettingValue for each user above 0 that AUserIdCSVDest lists; nothing
    // without a value or with an empty list.
    void SettingInsert(TUISettingKind AKind, const QString &AUserIdCSVDest, const QByteArray *ASettingValue);
    // In the open client data set (of Select4DslSettingEditor): the row of each kind's
    // setting name gets the kind's display name; then the rows without a display name are
    // deleted and the data set returns to its first row.
    void UpdateDisplayName();

    // The kinds whose display name is an element of ACSV (separated by ","; compared
    // without regard to case).
    static TUISettingKindSet CSV2Set(const QString &ACSV);
    // Do nothing.
    static void LoadSettings() {}
    static void SaveSettings() {}

    // The user numbers of a comma-separated list as the selections read them.
    static QList<int32_t> UserNumbers(const QString &ACSV);

private:
    bool FCopyBatchBuilt = false;
};
