#pragma once

#include "framework/BaseX_Query.h"
#include "framework/qzObserver.h"

#include "platform/core/Collection.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Set.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "platform/data/SQLTimeStamp.h"
#include "schema/TableDef.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBasicClient;
class TDatasetProviderOrvanta;
class TExtQuery;
class TField;

// How a table query selects: smParam turns column values into criteria, smNone selects
// nothing ("WHERE 1=2"), smAuto creates the fields from the table descriptor, smCustom
// creates no plain fields and leaves the column values out of a SELECT (its text and extra
// lines only), smAllRelated takes detail criteria from all master rows, smNoIndex has no
// effect, smAutoFlex creates only fields whose column exists.
enum class TSelectMode : uint8_t { smParam, smNone, smAuto, smCustom, smAllRelated, smNoIndex, smAutoFlex };
using TSelectModeSet = Set<TSelectMode>;

// The table hints of a table query's SELECT (see TExtQuery::GetTableHintSQL).
enum class TSQLTableHint : uint8_t { sthNone, sthNoLock, sthRowLock, sthReadCommitted, sthReadPast, sthLock };
using TSQLTableHintSet = Set<TSQLTableHint>;

// The statement a closed table query has pending for ExecSQL.
enum class TExecSQLMode : uint8_t { esqlNone, esqlInsert, esqlUpdate, esqlDelete, esqlValues };

// A temporary key of a new row was replaced by the key the database gave it.
using TNewKeyEvent = std::function<void(int32_t ATempKey, int32_t ANewKey)>;

// One part of a table query's statement (its custom SELECT, its extra criteria lines).
// Every change marks the query's statement for rebuilding.
class TStringListFX : public TStringList
{
    ORVANTA_CLASS(TStringListFX)
public:
    explicit TStringListFX(TExtQuery *AQuery);

    using TStringList::Add;
    // Makes S the only line, behind the origin tag of AObject's class and AProcName:
    // "/*<class>.<AProcName>*/<S>". Returns its index (0).
    int Add(const TObject &AObject, const QString &AProcName, const QString &S);
    // Adds AFieldName at the end of the select list: in the first line that holds "FROM"
    // (this letter case), the first "FROM" in any letter case becomes ",<AFieldName> FROM".
    void InsertField(const QString &AFieldName);

    // The query stops hearing of changes (it is being destroyed).
    void Detach() { FQuery = nullptr; }

protected:
    void Changed() override;

private:
    TExtQuery *FQuery;
};

// One name of a TFieldNames list.
class TFieldName : public TCollectionItem
{
    ORVANTA_CLASS(TFieldName)
public:
    using TCollectionItem::TCollectionItem;

    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value) { FFieldName = Value; }

private:
    QString FFieldName;
};

// A parsed list of column names separated by ";" ("A; B;;C" gives A, B, an empty name
// and C). Names are trimmed of surrounding blanks.
class TFieldNames : public TCollection
{
    ORVANTA_CLASS(TFieldNames)
public:
    TFieldNames();
    explicit TFieldNames(const QString &FieldNames);

    // Empties the list and adds one item per name.
    void Parse(const QString &FieldNames);
    // The names joined with ";".
    QString Names() const;
    void SetNames(const QString &Value) { Parse(Value); }
    TFieldName *Add(const QString &AFieldName);
    // The first item of that name (without regard to case); -1 when none.
    int IndexOf(const QString &FieldName) const;
    // The item at I (the collection's index error outside the list).
    TFieldName *Items(int I) const;
    void SetItems(int I, const TFieldName &Value);
    TFieldName *operator[](int I) const { return Items(I); }
};

// The query behind every business object: bound to its own deep copy of one table
// descriptor, it turns the descriptor and the values set on its columns into a SELECT,
// INSERT, UPDATE or DELETE statement, each starting with the origin tag "/*<class>.<method>*/".
//
// The same column calls serve two purposes. While the query is open, GetAsInteger(name) and
// its siblings read and write the fields of the current row. While it is closed they read and
// write criterion values kept in the copy of the descriptor; opening turns each into a
// criterion line with a typed parameter:
//
//     query.SetTableDef(OrvantaDef->Customer());
//     query.SetAsInteger(TCustomerDef::CustomerNumber(), 5);
//     query.Open();        // ... WHERE dbo.Customer.CustomerNumber=:CustomerNumber
//
// The statement is rebuilt lazily: a change of a statement part, select mode, hint set,
// ORDER BY or HAVING text, or of a column value while unprepared marks it changed, and
// preparing or opening rebuilds it. A value set on a prepared query whose statement already
// has its parameter only updates the parameter.
//
// Opening recovers once from a lock time-out while row-lock hints are set (it drops them and
// reads again), from single-user mode (after 2000 ms, through the installed clock) and from a
// lost connection (after a reconnect, unless the state was in a transaction, which is lost:
// that raises EBrokenConnectionException). With sthLock any failure leaves the query closed
// and the hint set without sthRowLock and sthLock; a lock time-out without row-lock hints
// reaches the caller. A recovery that fails raises EOrvantaException with the criteria (secret
// values masked) and the original error.
//
// Writing by statement: ClearSQL; Insert, Edit or Delete while closed; criteria (for Edit and
// Delete) and new values (for Insert and Edit, after Edit) through the typed setters;
// ExecSQL(false, true). Write statements are built from empty text, and an UPDATE or DELETE
// without any criterion is refused unless SetWriteAllRows(true) was called for it.
class TExtQuery : public TBaseQuery
{
    ORVANTA_CLASS(TExtQuery)
public:
    // A query in AState, or in the default state when none is given. It is named after its
    // class without the leading "T", numbered when its owners have that name already.
    explicit TExtQuery(TComponent *AOwner = nullptr, TXState AState = {});
    ~TExtQuery() override;

    // --- descriptor and settings -------------------------------------------------------
    // The query's own copy of its table descriptor; null without one.
    TTableDef *TableDef() const { return FTableDef.get(); }
    // Replaces the copy by a deep copy of Value (null: no copy). The schema object is never
    // changed by a query.
    void SetTableDef(const TTableDef *Value);

    TSelectModeSet SelectMode() const { return FSelectMode; }
    // Unprepares a prepared statement when the mode changes; the statement is rebuilt.
    void SetSelectMode(TSelectModeSet Value);
    TSQLTableHintSet TableHintSet() const { return FTableHintSet; }
    void SetTableHintSet(TSQLTableHintSet Value);
    // A positive value appends "OPTION (FAST <n>)" to the SELECT.
    int32_t OptionFast() const { return FOptionFast; }
    void SetOptionFast(int32_t Value);
    // Whether opening reconnects a lost connection and tries once more (true by default).
    bool ReconnectEnabled() const { return FReconnectEnabled; }
    void SetReconnectEnabled(bool Value) { FReconnectEnabled = Value; }
    TNewKeyEvent OnNewKey;

    TStringListFX &SelectSQL() { return *FSelectSQL; }
    TStringListFX &WhereSQL() { return *FWhereSQL; }
    const QString &OrderBySQL() const { return FOrderBySQL; }
    // A caller's ORDER BY text (empty: the automatic one from the sort numbers).
    void SetOrderBySQL(const QString &S);
    const QString &HavingSQL() const { return FHavingSQL; }
    // A text appended after the ORDER BY text.
    void SetHavingSQL(const QString &S);

    // True when the client has changes not yet applied (a pending edit or insert is posted
    // first), or when updates were applied.
    bool Modified() const { return GetModified(); }
    void SetModified(bool Value) { FModified = Value; }

    // The next UPDATE or DELETE may run without criteria and change every row of the table
    // (reset by ExecSQL).
    void SetWriteAllRows(bool Value) { FWriteAllRows = Value; }
    bool WriteAllRows() const { return FWriteAllRows; }

    // --- opening -----------------------------------------------------------------------
    // Whether the current data set is open: the client's state once it is open (the
    // provider closes the query after fetching its rows), else the query's own.
    bool Active() const;
    // The current data set (see CurrentDataset).
    TDataSet *ActiveDataset() { return CurrentDataset(); }
    using TBaseQuery::Open;
    // Opens with the hint set AHintSet; true when the hint set is still AHintSet afterwards
    // (recovery drops sthRowLock and sthLock when no lock was granted).
    bool Open(TSQLTableHintSet AHintSet);
    // Builds the statement when it changed, then prepares it.
    void PrepareStatement();
    // The statement was marked for rebuilding.
    virtual void DoSQLChanged();
    bool SqlChanged() const { return FSqlChanged; }

    // --- statement parts ---------------------------------------------------------------
    // The custom text "SELECT COUNT(*) FROM <table><hints>" (with its origin tag).
    void SelectCount();
    // The number of rows the count statement gives (SelectCount when unprepared).
    int32_t GetCount();
    // Selects the column AFieldName of ATableName from the server's catalogue.
    void SelectFieldExist(const QString &ATableName, const QString &AFieldName);
    // The custom text "SELECT * FROM dbo.<table> (NOLOCK) WHERE <AWhere>"; AWhere is a
    // condition written by the program, never by a user.
    void SelectHandleDuplicateKey(const QString &AWhere);
    // Declares "VirtMapping" and the lookup column "TABLE_MAPPING" showing ALookUpField of
    // the table's own rows, and selects them.
    void AddMappingField(const QString &ALookUpField);
    // Declares "TABLE_MAPPING" as a text column of 4095 characters and selects it.
    void AddMappingFieldStr();
    // Adds one extra criterion line per name of AFieldNames, with the parameter of the same
    // position in AParamNames ("?" keeps the parameter without filtering).
    void CreateParams(const QString &AFieldNames, const QString &AParamNames);
    // Empties the statement and its parts; AClearSortOrder also the sort numbers.
    void ClearSQL(bool AClearSortOrder);
    void ClearSortOrder();
    // Clears every parameter's value and, with AClearAttributes, the criteria (values, value
    // lists, null modes, operators; sort numbers stay).
    void ClearValues(bool AClearAttributes);
    // Closes, forgets the fields, the criteria and the statement.
    void Reset();
    void ResetExecSQLMode() { FExecSQLMode = TExecSQLMode::esqlNone; }
    TExecSQLMode ExecSQLMode() const { return FExecSQLMode; }

    // --- writing -----------------------------------------------------------------------
    // While open: the data set's own operation. While closed: Insert and Append make an
    // INSERT pending, Delete a DELETE, and Edit an UPDATE: Edit takes the criteria set so far
    // as its WHERE part and clears the values, so that the values set next are the new ones.
    virtual void Insert();
    virtual void Append();
    virtual void Edit();
    virtual void Delete();
    void Post();
    // Builds the pending statement and runs it; the rows it affected. An UPDATE for which no
    // column value was written after Edit sends nothing and answers 0. A read-only state is
    // reported silently and the statement still runs. ADoReset resets the query afterwards,
    // also after a failure. It hides the base query's one-argument form on purpose: that
    // form runs the text as it stands (the worker of an asynchronous step calls it).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    virtual int ExecSQL(bool ExecDirect = false, bool ADoReset = false);
#pragma GCC diagnostic pop

    // --- columns by name ---------------------------------------------------------------
    // The client data set when it exists and is open, otherwise the query itself.
    TDataSet *CurrentDataset();

    // Open: the field of the current row. Closed: the criterion value (0, false, empty when
    // there is none). A closed SetAsString makes the operator "=", SetAsCSV "in (...)".
    QString GetAsString(const QString &AFieldName);
    void SetAsString(const QString &AFieldName, const QString &Value);
    bool GetAsBoolean(const QString &AFieldName);
    void SetAsBoolean(const QString &AFieldName, bool Value);
    int32_t GetAsInteger(const QString &AFieldName);
    void SetAsInteger(const QString &AFieldName, int32_t Value);
    Currency GetAsCurrency(const QString &AFieldName);
    void SetAsCurrency(const QString &AFieldName, Currency Value);
    double GetAsFloat(const QString &AFieldName);
    void SetAsFloat(const QString &AFieldName, double Value);
    double GetAsReal(const QString &AFieldName) { return GetAsFloat(AFieldName); }
    void SetAsReal(const QString &AFieldName, double Value) { SetAsFloat(AFieldName, Value); }
    TDateTime GetAsDateTime(const QString &AFieldName);
    void SetAsDateTime(const QString &AFieldName, TDateTime Value);
    TSQLTimeStamp GetAsSQLTimeStamp(const QString &AFieldName);
    void SetAsSQLTimeStamp(const QString &AFieldName, const TSQLTimeStamp &Value);
    // Open: the blob field; closed: null. A closed write is ignored.
    TField *GetAsBlob(const QString &AFieldName);
    void SetAsBlob(const QString &AFieldName, const TField *Value);
    // A comma-separated list: integers are written as numbers, anything else as a string
    // literal, so that the list never changes the statement.
    QString GetAsCSV(const QString &AFieldName);
    void SetAsCSV(const QString &AFieldName, const QString &Value);
    // Open: the field's value. Closed: the criterion value (Unassigned without a copy).
    Variant GetValues(const QString &AFieldName);
    void SetValues(const QString &AFieldName, const Variant &Value);
    // Marks the values given for a column secret whatever the column's name (a secret
    // setting's KeyValue): its parameter reaches the driver marked secret (TParam::Secret),
    // and error texts and the criteria show the mask. The mark holds until cleared.
    void SetSecretColumn(const QString &AFieldName, bool ASecret = true);
    // Whether the column's values are secret: by its name, or marked.
    bool IsSecretColumn(const QString &AFieldName) const;
    // How a NULL test of the column joins the criteria; refused while open.
    TNullInWhere GetAsNULL(const QString &AFieldName);
    void SetAsNULL(const QString &AFieldName, TNullInWhere Value);
    // The comparison of the column's criterion; refused while open.
    TOperatorInWhereSet GetOperator(const QString &AFieldName);
    void SetOperator(const QString &AFieldName, TOperatorInWhereSet Value);
    // Open: whether the field is null. Closed: false.
    bool GetIsNull(const QString &AFieldName);
    // The largest value of the column over all rows (0 when none is positive); -1 unless
    // browsing. The current row is kept.
    int32_t GetMaxInt(const QString &AFieldName);
    // The AIndex-th key column: of GetPrimaryKeyNames when a subclass gives them, else of
    // the descriptor's key columns; empty beyond them.
    QString GetPrimaryKey(int AIndex);
    // The lookup or detail query of the first descriptor bound to a table query on
    // ATableName; null when none.
    TExtQuery *GetLookupDataset(const QString &ATableName);
    // Whether the current data set has a field of that name (without regard to case).
    bool FieldExist(const QString &AFieldName);
    // Moves to the first row whose KeyFields (";"-separated) equal KeyValues.
    bool LocateX(const QString &KeyFields, const Variant &KeyValues, TLocateOptions Options = {});
    // Appends "(v1,v2,...)" of the column over all rows to ACSV; false when closed or empty.
    bool GetDSFieldCSV(const QString &AFieldName, QString &ACSV);
    // The column's values over all rows of the client (created when there is none) as text,
    // separated by ","; empty while the client is closed. The client is on its first row
    // afterwards.
    QString GetFieldValueAsCSV(const QString &AFieldName);
    // Gives the parameter AName the value AValue, typed after the column type ADataType.
    void CreateParamSQL(const QString &AName, TFieldType ADataType, const Variant &AValue);

    // The hint clause of the SELECT: " WITH (<hints>) ".
    QString GetTableHintSQL() const;

    // --- client data set ---------------------------------------------------------------
    // The client data set through which the rows are browsed and edited, created with its
    // provider on first use. Raises "TExtQuery.GetClient: Destroyed has been called...." once
    // the client was destroyed by anybody else.
    TBasicClient *GetClient();
    TBasicClient *Client() { return GetClient(); }
    // A client exists and was not destroyed.
    bool HasClient() const { return FClient != nullptr; }
    // Called with the query when its client was created.
    TDataSetNotifyEvent AfterClientCreated;
    // After the query opened: the fields' provider flags from the descriptors (key columns
    // find the rows, identity columns are never written), then their visibility.
    void SetProviderFlags();
    void SetFieldVisibility();
    // Closes and opens the client (created first with UseClient) or the query, then moves to
    // the row of the key AKeyValue1 (0: the first row), or of the key pair with AKeyValue2
    // when that is >= 0. A key not found leaves the data set where it is.
    void ReloadDataset(int32_t AKeyValue1, int32_t AKeyValue2 = -1, bool UseClient = false);
    using TBaseQuery::GetIdentity;
    // The identity the connection generated last, after applying pending changes when
    // doApplyUpdates; true when it is above 0.
    bool GetIdentity(int32_t &IdentityValue, bool doApplyUpdates);

    // --- relations and field creation --------------------------------------------------
    // A relation entry of the descriptor copy (type ftUnknown, KeyNames of this table
    // matching FKeyNames of FTableName) gives a detail query whose criteria follow the
    // current row of this query (the master). The detail is created on first use, owned by
    // the master, in its state, on a copy of the schema object's descriptor of FTableName.
    // It is synchronised when it is created, at each scroll while AutoSync is on, and
    // otherwise at the next Relation call after a scroll. With smAllRelated the detail takes
    // the keys of all master rows ("in (4,7,9)"); a master without a current row closes the
    // detail, and a master row without a key value gives the detail smNone.
    //
    // Raises "Relation: TableDef not assigned!" without a copy, and the descriptor's error for
    // an unknown name.
    TExtQuery *Relation(const QString &AFieldName);
    // The same with a detail the caller made: ABasicTab becomes the entry's detail unless it
    // has one already (which wins). Null without a copy.
    TExtQuery *Relation(const QString &AFieldName, TExtQuery *ABasicTab);
    // Brings the detail of AAttribute in step with the current row.
    void Syncronize(TAttribute &AAttribute);
    // Synchronises every relation while AutoSync is on, else marks them not synchronised
    // (AValue is not used).
    void SyncronizeAll(bool AValue = true);
    // Relations follow each scroll; set when the client is created.
    bool AutoSync() const { return FAutoSync; }
    void SetAutoSync(bool Value);
    // Switches AutoSync without synchronising (while the master's rows are walked).
    void SetAutoSyncOnly(bool Value) { FAutoSync = Value; }
    // Gives the query and its client their fields from the descriptors when they have none
    // and smAuto is in the select mode: a field per plain column (on the client and, unless
    // ClientOnly, on the query; none with smCustom), a lookup field on the client per visible
    // lookup column (a lookup size of -666 takes the size of the result field), and with
    // smAutoFlex only for columns the database table has. Then notification 21. Runs before
    // the first opening.
    virtual void CreateCustomFields(bool ClientOnly);
    // Removes the descriptors of the copy that are neither named in AFields (";"-separated,
    // exact letter case) nor key columns.
    void DeleteAttributes(const QString &AFields);

protected:
    // For subclasses: the name is made from AClassName (their StaticClassName()), since a
    // constructor cannot ask for the class being constructed.
    TExtQuery(TComponent *AOwner, TXState AState, const QString &AClassName);

    void SetActive(bool Value) override;
    // An asynchronous open that left the query open prepares its fields as SetActive does.
    void AsynchronOpenEnded() override;
    // The client has changes to apply (its UpdatesPending, which posts a pending edit or
    // insert), or updates were applied.
    virtual bool GetModified() const;
    // Builds the statement when it is marked changed.
    virtual void CreateSQL();
    // The key columns a subclass names (";"-separated); empty here.
    virtual QString GetPrimaryKeyNames() { return QString(); }
    // Run once before the first opening; subclasses declare extra columns here.
    virtual void AddFields() { FieldsAdded = true; }
    // Makes the client: a TBasicClient owned by the query here.
    virtual TBasicClient *CreateClient();
    // Hears each notification of the client (its number, the client as data); nothing here.
    virtual void ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data);
    // Calls AfterClientCreated.
    virtual void DoAfterClientCreated(TDataSet *ADataSet);
    // After each record the provider applied, before the provider's own event; nothing here.
    virtual void DoAfterUpdateRecord(TObject *Sender, TDataSet *SourceDS, TClientDataSet *DeltaDS,
                                     TUpdateKind UpdateKind);
    // The query's fields change when it opens or closes: the positions found are forgotten.
    void DoBeforeOpen() override;
    void DoAfterClose() override;

    bool FieldsAdded = false;

private:
    friend class TBasicClient;
    friend class TDatasetProviderOrvanta;

    // The statement as it is being built, and the parameter values it will carry.
    struct TStatementBuild
    {
        struct TParamValue
        {
            QString Name;
            TFieldType DataType;
            Variant Value;
        };
        QStringList Lines;
        // The lines joined, for the searches of the build.
        QString Text;
        std::vector<TParamValue> ParamValues;

        void Append(const QString &ALine);
    };

    void Initialize(const QString &AClassName);
    void GiveUniqueName(const QString &AClassName);
    // CreateSQL's steps on a build.
    void CreateWhereSQL(TStatementBuild &ABuild);
    void MergeWhereSQL(TStatementBuild &ABuild) const;
    void CreateOrderBySQL();
    // The column as the statement names it (alias, "dbo.<table>." or bare).
    QString ColumnReference(const TAttribute &AAttribute) const;
    // Builds the pending write statement (with a copy only).
    void ExecSQLBuild(TExecSQLMode AMode);
    void SQLInsertBuild(const QString &AName);
    // Refuses an UPDATE or DELETE without criteria unless all rows were asked for.
    void CheckWriteCriteria(const QString &AStatement);
    // The fields of a query just opened: provider flags, then visibility.
    void PrepareOpenedFields();
    // The recovery of a failed open or close (AInTransaction: the state was in a transaction
    // before); false when the error is not handled.
    bool HandleException(const Exception &E, bool Value, bool AInTransaction);
    // The criteria for error texts, values of secret columns masked.
    QString AssignedFieldValuesForErrors() const;
    // The descriptor of the copy (the descriptor's error for an unknown name); null without
    // a copy.
    TAttribute *Attribute(const QString &AFieldName) const;
    [[noreturn]] void RaiseOpenRefusal(const QString &AMethod, const QString &AFieldName) const;
    // The field of the current data set by name (FieldByName), found again at the position
    // it had the last time that name was asked for, while the data set stays open.
    TField *CurrentField(const QString &AFieldName);
    // Forgets the positions found in ADataSet, whose fields change as it opens or closes.
    void ForgetFieldPositions(const TDataSet *ADataSet);

    TExecSQLMode FExecSQLMode = TExecSQLMode::esqlNone;
    // The positions of the fields CurrentField found by name in FFieldPositionsOf (the query
    // or its client) since it last opened.
    QHash<QString, int> FFieldPositions;
    const TDataSet *FFieldPositionsOf = nullptr;
    std::unique_ptr<TTableDef> FTableDef;
    std::unique_ptr<TStringListFX> FSelectSQL;
    std::unique_ptr<TStringListFX> FWhereSQL;
    QString FOrderBySQL;
    QString FHavingSQL;
    bool FModified = false;
    bool FCustomOrderBy = false;
    bool FCustomHaving = false;
    TSQLTableHintSet FTableHintSet{TSQLTableHint::sthNoLock};
    TSelectModeSet FSelectMode{TSelectMode::smParam};
    int32_t FOptionFast = 0;
    bool FReconnectEnabled = true;
    bool FSqlChanged = true;
    bool FWriteAllRows = false;
    // The criterion parameters an Edit put into the WHERE part of its UPDATE.
    QStringList FUpdateCriteria;
    // The columns marked secret by SetSecretColumn.
    QStringList FSecretColumns;
    // A statement built on the own text of a query without descriptor: that text and the
    // statement made of it. A rebuild while the query still holds that statement starts
    // again from the text.
    bool FBuiltOnOwnText = false;
    QStringList FBuiltOwnText;
    QStringList FBuiltStatement;

    // The client side (DataComponents_Client.cpp).
    void CreateProvider();
    void ClientDestroyed();
    // The scroll hook: relations follow, then the handler found at construction.
    void ScrollHook(TDataSet &ADataSet);
    // The client when the query has one, else the query.
    TDataSet &MasterData();
    // When the client shows rows nested in a master's client (MasterFX): every parameter of
    // unknown type takes the type of the master's descriptor of the same name (the
    // descriptor's error for a name the master does not describe). Nothing when the master
    // has no copy.
    void TypeParamsFromMaster();
    TDataSetNotifyEvent FAfterScroll;
    TBasicClient *FClient = nullptr;
    TDatasetProviderOrvanta *FProviderOrvanta = nullptr;
    std::unique_ptr<TqzObserver> FClientObserver;
    bool FClientHasBeenDestroyed = false;
    bool FAutoSync = false;
    bool FClosedBySync = false;
};

// The rest of the unit: the provider's SQL resolver, stored procedures, the client data set
// with relations and field creation, and the table accessors.
#include "framework/DataComponents_Resolver.h"
#include "framework/DataComponents_StoredProc.h"
#include "framework/DataComponents_Client.h"
#include "framework/DataComponents_Relations.h"
#include "framework/DataComponents_Access.h"
