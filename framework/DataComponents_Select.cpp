// The table query: construction, settings, and the assembly of its statement.
#include "framework/DataComponents.h"

#include "platform/core/StrUtils.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// The statement has a WHERE of its own: "WHERE " in any letter case, and its last "WHERE"
// after the last of each of AKeywords (exact letter case).
bool HasWhere(const QString &AText, std::initializer_list<QLatin1String> AKeywords)
{
    // A trailing blank is asked for here so that a longer word such as "WHEREABOUTS" alone does
    // not count as a criteria clause.
    if (!AText.contains(QLatin1String("WHERE "), Qt::CaseInsensitive))
        return false;
    // A keyword the text lacks gives -1 and so cannot stand in the way. In "SELECT * FROM A WHERE
    // X=1" the WHERE follows FROM, so the answer is yes. In "SELECT * FROM (SELECT K FROM A WHERE
    // X=1) B JOIN C ON ..." the JOIN comes after it: that WHERE belongs to the inner select, and
    // the answer is no.
    const qsizetype where = AText.lastIndexOf(QLatin1String("WHERE"));
    return std::all_of(AKeywords.begin(), AKeywords.end(),
                       [&](QLatin1String keyword) { return where > AText.lastIndexOf(keyword); });
}

// Frees the fields a closed data set keeps (those made from the descriptors, lookups), so
// that it opens with the columns of its next statement.
void FreeFields(TDataSet &ADataSet)
{
    // The count is read anew each round, so the loop relies on a deleted field taking itself out
    // of the data set's list.
    while (ADataSet.FieldCount() > 0)
        delete ADataSet.Fields(ADataSet.FieldCount() - 1);
}

} // namespace

// ---- construction ------------------------------------------------------------------------

TExtQuery::TExtQuery(TComponent *AOwner, TXState AState) : TBaseQuery(AOwner, AState)
{
    Initialize(StaticClassName());
}

TExtQuery::TExtQuery(TComponent *AOwner, TXState AState, const QString &AClassName)
    : TBaseQuery(AOwner, AState)
{
    Initialize(AClassName);
}

TExtQuery::~TExtQuery()
{
    // Waiting comes before any teardown, so that a step still running does not meet a
    // half-dismantled query.
    WaitForAsynchronStep();
    // Both lists were made with a pointer to this query, so they are cut loose while it is still
    // whole.
    FSelectSQL->Detach();
    FWhereSQL->Detach();
    // The client and the detail queries this query owns go with its components, after
    // everything else of the query; the client must not call back, and lookup data sets and
    // details of others are left to their owners.
    if (FClient) {
        FClient->OnDestroy = nullptr;
        FClient->OnClientActive = nullptr;
    }
    if (FTableDef)
        for (TAttribute *attribute : *FTableDef)
            if (attribute->BasicTab && attribute->BasicTab->Owner() != this)
                attribute->BasicTab = nullptr;
}

void TExtQuery::Initialize(const QString &AClassName)
{
    GiveUniqueName(AClassName);
    FSelectSQL = std::make_unique<TStringListFX>(this);
    FWhereSQL = std::make_unique<TStringListFX>(this);
    // The handler must be saved before it is replaced: the other way round FAfterScroll would hold
    // the hook itself and the earlier handler would be lost.
    FAfterScroll = AfterScroll;
    AfterScroll = [this](TDataSet &ADataSet) { ScrollHook(ADataSet); };
    FClientObserver = std::make_unique<TqzObserver>();
    FClientObserver->OnUpdate = [this](TqzObserver *Sender, int32_t Msg, void *Data) {
        // The client's fields change as it opens (15, before open) and closes (2, after close).
        if (Msg == 15 || Msg == 2)
            ForgetFieldPositions(FClient);
        // Messages 15 and 2 are passed on like the others, but only after the positions are
        // forgotten, so that ClientUpdate does not work with those of the previous fields.
        ClientUpdate(Sender, Msg, Data);
    };
}

void TExtQuery::GiveUniqueName(const QString &AClassName)
{
    // "TExtQuery" gives the base "ExtQuery"; a name with nothing left after the prefix letter
    // falls back to "Dummy".
    QString base = AClassName.startsWith(u'T') ? AClassName.mid(1) : AClassName;
    if (base.isEmpty())
        base = QStringLiteral("Dummy");
    // A name counts as taken when this query or an owner anywhere up the chain finds a component
    // by it, not just the direct owner. With "ExtQuery" and "ExtQuery1" taken, the loop below
    // settles on "ExtQuery2".
    const auto taken = [this](const QString &name) {
        for (const TComponent *component = this; component; component = component->Owner())
            if (component->FindComponent(name))
                return true;
        return false;
    };
    QString name = base;
    for (int number = 1; taken(name); ++number)
        name = QStringLiteral("%1%2").arg(base).arg(number);
    SetName(name);
}

// ---- settings ----------------------------------------------------------------------------

void TExtQuery::SetTableDef(const TTableDef *Value)
{
    if (!Value) {
        FTableDef.reset();
        return;
    }
    // The query assigns into a descriptor object of its own and reuses it on later calls; it does
    // not take over the caller's pointer.
    if (!FTableDef)
        FTableDef = std::make_unique<TTableDef>(true);
    FTableDef->Assign(*Value);
    FSqlChanged = true;
}

void TExtQuery::SetSelectMode(TSelectModeSet Value)
{
    // Only a mode that really differs unprepares the query, while the rebuild mark is set either
    // way. The hint and FAST setters return early on an equal value instead.
    if (Value != FSelectMode && Prepared())
        SetPrepared(false);
    FSelectMode = Value;
    FSqlChanged = true;
}

void TExtQuery::SetTableHintSet(TSQLTableHintSet Value)
{
    if (Value == FTableHintSet)
        return;
    FTableHintSet = Value;
    FSqlChanged = true;
}

void TExtQuery::SetOptionFast(int32_t Value)
{
    if (Value == FOptionFast)
        return;
    FOptionFast = Value;
    FSqlChanged = true;
}

void TExtQuery::SetOrderBySQL(const QString &S)
{
    // The text is appended to the statement as it is, so it must bring its own ORDER BY keywords.
    // A non-empty one keeps CreateSQL from deriving the order from the descriptor's sort numbers;
    // an empty one gives the order back to them.
    FOrderBySQL = S;
    FCustomOrderBy = !S.isEmpty();
    FSqlChanged = true;
}

void TExtQuery::SetHavingSQL(const QString &S)
{
    FHavingSQL = S;
    FCustomHaving = !S.isEmpty();
    FSqlChanged = true;
}

void TExtQuery::DoSQLChanged()
{
    FSqlChanged = true;
}

void TExtQuery::PrepareStatement()
{
    // The text has to be up to date before it is prepared. CreateSQL returns at once when nothing
    // was marked as changed.
    CreateSQL();
    SetPrepared(true);
}

// ---- the statement -----------------------------------------------------------------------

void TExtQuery::TStatementBuild::Append(const QString &ALine)
{
    // Text and Lines hold the same content in two forms: Text is what HasWhere searches, Lines is
    // what is compared with and copied to the query's SQL. The break goes between lines only.
    if (!Lines.isEmpty())
        Text += u'\n';
    Text += ALine;
    Lines.append(ALine);
}

QString TExtQuery::GetTableHintSQL() const
{
    // An empty set gives " WITH (NOLOCK) "; read committed with no-lock and row lock gives " WITH
    // (READPAST,READCOMMITTED,UPDLOCK,ROWLOCK) ".
    const bool rowLock = FTableHintSet.Contains(TSQLTableHint::sthRowLock)
        || FTableHintSet.Contains(TSQLTableHint::sthLock);
    QStringList parts;
    if (FTableHintSet.Contains(TSQLTableHint::sthReadCommitted)) {
        // SQL Server refuses NOLOCK together with READCOMMITTED, so the wish not to wait for locks
        // becomes READPAST here, which skips locked rows instead of reading them uncommitted.
        if (FTableHintSet.Contains(TSQLTableHint::sthNoLock) || FTableHintSet.Contains(TSQLTableHint::sthReadPast))
            parts.append(QStringLiteral("READPAST"));
        parts.append(QStringLiteral("READCOMMITTED"));
        if (rowLock)
            parts.append(QStringLiteral("UPDLOCK,ROWLOCK"));
    } else {
        parts.append(rowLock ? QStringLiteral("UPDLOCK,ROWLOCK") : QStringLiteral("NOLOCK"));
    }
    return QStringLiteral(" WITH (") + parts.join(u',') + QStringLiteral(") ");
}

QString TExtQuery::ColumnReference(const TAttribute &AAttribute) const
{
    // An explicit prefix wins over the table name. The second branch needs the descriptor, which
    // CreateOrderBySQL checks for before it calls this.
    if (!AAttribute.FieldNamePrefix.isEmpty())
        return AAttribute.FieldNamePrefix + u'.' + AAttribute.FieldName;
    if (AAttribute.Original)
        return QStringLiteral("dbo.") + FTableDef->TableName() + u'.' + AAttribute.FieldName;
    return AAttribute.FieldName;
}

void TExtQuery::CreateSQL()
{
    if (!FSqlChanged)
        return;
    // The mark is dropped on leaving, not at the start, so that one set while the text is being
    // replaced does not cause another build.
    const auto unmark = qScopeGuard([this] { FSqlChanged = false; });

    TStatementBuild build;
    QStringList ownText;
    bool onOwnText = false;
    // The base text has three sources in order of precedence: the lines put into FSelectSQL, a
    // plain select on the descriptor's table when no write statement is being built, and otherwise
    // the query's own SQL.
    if (FSelectSQL->Count() > 0) {
        for (const QString &line : *FSelectSQL)
            build.Append(line);
    } else if (FTableDef && FExecSQLMode == TExecSQLMode::esqlNone) {
        build.Append(QStringLiteral("/*%1.CreateSQL*/ SELECT * FROM dbo.%2%3")
                         .arg(ClassName(), FTableDef->TableName(), GetTableHintSQL()));
    } else {
        // The query's own text (the write statement being built, or the text of a query
        // without descriptor). Without descriptor, a text that is still the statement built
        // last is replaced by the text that statement was built on, so that criteria, extra
        // lines and ORDER BY are not added twice.
        ownText = SQL().ToStringList();
        onOwnText = !FTableDef;
        // Example: the text "SELECT * FROM T" was built into that line plus "WHERE A = :A". If SQL
        // still holds exactly these two lines, the build starts again from the first alone; if the
        // caller has edited them, the edited text is the new base.
        if (onOwnText && FBuiltOnOwnText && ownText == FBuiltStatement)
            ownText = FBuiltOwnText;
        for (const QString &line : std::as_const(ownText))
            build.Append(line);
    }

    // This runs for every mode, ahead of the checks below, and is also where the build gets the
    // parameter values that are read at the end of this method.
    CreateWhereSQL(build);
    // A write statement carries no ORDER BY or HAVING, and the statement of new values
    // (an INSERT, or the SET part of an UPDATE whose WHERE part is built already) nothing more.
    const bool writing = FExecSQLMode == TExecSQLMode::esqlUpdate || FExecSQLMode == TExecSQLMode::esqlDelete;
    if (!FSelectMode.Contains(TSelectMode::smNone) && FExecSQLMode != TExecSQLMode::esqlValues) {
        // The extra criteria must come before ORDER BY, and MergeWhereSQL needs the text built so
        // far to see whether a WHERE is there already.
        MergeWhereSQL(build);
        if (!writing) {
            if (!FCustomOrderBy)
                CreateOrderBySQL();
            if (!FOrderBySQL.isEmpty())
                build.Append(FOrderBySQL);
            if (!FHavingSQL.isEmpty())
                build.Append(FHavingSQL);
        }
        // OPTION has to be the last clause of a statement, so it is added after all others; zero
        // or less leaves it out.
        if (FOptionFast > 0)
            build.Append(QStringLiteral("OPTION (FAST %1)").arg(FOptionFast));
    }

    // The same text keeps the prepared statement and the parameters.
    if (SQL().ToStringList() != build.Lines) {
        // The bracket makes clearing and refilling one change, so that nobody is notified of the
        // empty text in between.
        SQL().BeginUpdate();
        SQL().Clear();
        SQL().AddStrings(build.Lines);
        SQL().EndUpdate();
    }
    // Kept for the comparison at the next build. When the base was not the query's own text both
    // lists are emptied, so that no earlier text can be brought back.
    FBuiltOnOwnText = onOwnText;
    FBuiltOwnText = onOwnText ? ownText : QStringList();
    FBuiltStatement = onOwnText ? build.Lines : QStringList();
    // Names are collected only when the UPDATE's criteria are built; the build of its new values
    // leaves the list untouched.
    if (FExecSQLMode == TExecSQLMode::esqlUpdate) {
        FUpdateCriteria.clear();
        for (const auto &param : build.ParamValues)
            FUpdateCriteria.append(param.Name);
    }
    // Values are set last, because replacing the text above may rebuild the parameter list and
    // lose what was set before.
    for (const auto &param : build.ParamValues)
        CreateParamSQL(param.Name, param.DataType, param.Value);
}

void TExtQuery::MergeWhereSQL(TStatementBuild &ABuild) const
{
    if (FWhereSQL->Count() == 0)
        return;
    // The changes below are made on a copy. FWhereSQL keeps its lines as they were added, so each
    // rebuild decides afresh between WHERE and AND.
    QStringList lines = FWhereSQL->ToStringList();
    const bool hasWhere = HasWhere(ABuild.Text, {QLatin1String("FROM"), QLatin1String("JOIN")});
    QString &first = lines.first();
    // Only the first line is adapted, and only when the statement has no WHERE yet: "AND A = :A"
    // becomes "WHERE A = :A". When there is one, the lines are added unchanged and must bring
    // their own AND.
    if (!hasWhere && !first.trimmed().toUpper().startsWith(QLatin1String("WHERE"))) {
        // Only a leading AND keyword gives way: the letters inside a name or a literal
        // ("Standard", 'BRAND') stay as they are.
        qsizetype start = 0;
        while (start < first.size() && first.at(start).isSpace())
            ++start;
        // "  and(X=1)" has start 2 and end 5, where "(" ends the word, so it becomes "
        // WHERE(X=1)". In "ANDROID_ID = 1" an "R" follows, so WHERE is put in front instead. The
        // comparison matches only when three characters are there, which keeps at(end) within the
        // text.
        const qsizetype end = start + 3;
        const bool leadingAnd = QStringView(first).mid(start, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0
            && (end == first.size() || !(first.at(end).isLetterOrNumber() || first.at(end) == u'_'));
        if (leadingAnd)
            first.replace(start, 3, QStringLiteral("WHERE"));
        else
            first.prepend(QStringLiteral("WHERE "));
    }
    for (const QString &line : lines)
        ABuild.Append(line);
}

void TExtQuery::CreateOrderBySQL()
{
    if (!FTableDef)
        return;
    // The size of a sort number gives the rank, its sign the direction, and 0 means not sorted: A
    // with 2, B with -1 and C with 0 give "ORDER BY B DESC,A" when the names need no prefix.
    std::vector<const TAttribute *> sorted;
    for (const TAttribute *attribute : *FTableDef)
        if (attribute->SortNumber != 0)
            sorted.push_back(attribute);
    if (sorted.empty())
        return;
    // The stable sort keeps columns of equal rank in descriptor order, so the same descriptor
    // gives the same text.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TAttribute *a, const TAttribute *b) {
        return std::abs(a->SortNumber) < std::abs(b->SortNumber);
    });
    QStringList columns;
    for (const TAttribute *attribute : sorted)
        columns.append(ColumnReference(*attribute) + (attribute->SortNumber < 0 ? QStringLiteral(" DESC") : QString()));
    FOrderBySQL = QStringLiteral("ORDER BY ") + columns.join(u',');
}

// ---- statement parts ---------------------------------------------------------------------

void TExtQuery::SelectCount()
{
    if (!FTableDef || FTableDef->TableName().isEmpty())
        return;
    FSelectSQL->Add(*this, QStringLiteral("SelectCount"),
                    QStringLiteral(" SELECT COUNT(*) FROM ") + FTableDef->TableName() + GetTableHintSQL());
}

int32_t TExtQuery::GetCount()
{
    // Closing first makes the Open below run the statement again. A query already prepared runs
    // what it has, so its first column must be the count.
    CurrentDataset()->Close();
    if (!Prepared()) {
        SelectCount();
        PrepareStatement();
    }
    TDataSet *dataSet = CurrentDataset();
    dataSet->Open();
    return dataSet->Eof() ? 0 : dataSet->Fields(0)->AsInteger();
}

void TExtQuery::SelectFieldExist(const QString &ATableName, const QString &AFieldName)
{
    // The answer lies in whether a row comes back. Objects are matched by name alone, in whatever
    // schema they are, and DISTINCT folds several hits into one row.
    FSelectSQL->BeginUpdate();
    FSelectSQL->Clear();
    FSelectSQL->TStringList::Add(
        QStringLiteral("SELECT DISTINCT SysColumns.Name FROM SysColumns WITH(NOLOCK)  INNER JOIN SysObjects "
                       "WITH(NOLOCK) ON SysColumns.ID = SysObjects.ID WHERE SysObjects.Name = %1 AND "
                       "SysColumns.Name = %2")
            .arg(QuotedStr(ATableName), QuotedStr(AFieldName)));
    FSelectSQL->EndUpdate();
}

void TExtQuery::SelectHandleDuplicateKey(const QString &AWhere)
{
    if (!FTableDef)
        return;
    // AWhere goes in as it stands, after the WHERE written here, so it must be a complete,
    // non-empty condition without that keyword.
    FSelectSQL->Add(*this, QStringLiteral("HandleDuplicateKey"),
                    QStringLiteral("SELECT * FROM dbo.") + FTableDef->TableName() + QStringLiteral(" (NOLOCK) WHERE ")
                        + AWhere);
}

void TExtQuery::AddMappingField(const QString &ALookUpField)
{
    if (!FTableDef)
        return;
    // Only the first key column is used for the mapping: "ID;LANG" gives "ID".
    const QString keyNames = FTableDef->GetKeyFieldNames();
    FTableDef->Add(QStringLiteral("VirtMapping"), TFieldType::ftInteger, 0, false, true, false, 0, 0, QString(),
                   QString(), QString(), QString());
    FTableDef->Add(QStringLiteral("TABLE_MAPPING"), TFieldType::ftString, 4095, false, true, false, 0, 0,
                   QStringLiteral("VirtMapping"), keyNames.section(u';', 0, 0), FTableDef->TableName(), ALookUpField);
    SetSelectMode(FSelectMode + TSelectModeSet{TSelectMode::smAuto});
    // The select must deliver a column for the VirtMapping attribute added above, which the table
    // itself does not supply; NULL fills it.
    FSelectSQL->Add(*this, QStringLiteral("AddMappingField"),
                    QStringLiteral(" SELECT *, NULL AS VirtMapping FROM dbo.") + FTableDef->TableName()
                        + GetTableHintSQL());
}

void TExtQuery::AddMappingFieldStr()
{
    if (!FTableDef)
        return;
    // One constant serves both the attribute's size and SPACE, so that the column the server
    // returns is as wide as the descriptor says.
    constexpr int size = 4095;
    FTableDef->Add(QStringLiteral("TABLE_MAPPING"), TFieldType::ftString, size, false, true, false, 0, 0, QString(),
                   QString(), QString(), QString());
    FSelectSQL->Add(*this, QStringLiteral("AddMappingFieldStr"),
                    QStringLiteral(" SELECT *,SPACE(%1) AS TABLE_MAPPING FROM dbo.").arg(size)
                        + FTableDef->TableName() + GetTableHintSQL());
}

void TExtQuery::CreateParams(const QString &AFieldNames, const QString &AParamNames)
{
    const TFieldNames fieldNames(AFieldNames);
    const TFieldNames paramNames(AParamNames);
    // Names are paired by position, so there must be a parameter name for each field name. Fields
    // ID and ? with parameters A and B give "AND ID = :A" and "AND -1 <> :B"; the second ties no
    // column and merely brings the parameter into the statement. MergeWhereSQL turns a leading AND
    // into WHERE where needed.
    for (int i = 0; i < fieldNames.Count(); ++i) {
        const QString fieldName = fieldNames[i]->FieldName();
        const QString paramName = paramNames[i]->FieldName();
        FWhereSQL->Add(fieldName == QLatin1String("?") ? QStringLiteral("AND -1 <> :") + paramName
                                                       : QStringLiteral("AND ") + fieldName + QStringLiteral(" = :")
                                                             + paramName);
    }
}

void TExtQuery::ClearSQL(bool AClearSortOrder)
{
    SQL().Clear();
    FSelectSQL->Clear();
    FWhereSQL->Clear();
    // Going through the setter also resets FCustomOrderBy, so that the descriptor's sort numbers
    // decide the order again unless they are cleared below.
    SetOrderBySQL(QString());
    FHavingSQL.clear();
    FSqlChanged = true;
    if (AClearSortOrder)
        ClearSortOrder();
}

void TExtQuery::ClearSortOrder()
{
    if (!FTableDef)
        return;
    for (TAttribute *attribute : *FTableDef)
        attribute->SortNumber = 0;
    FSqlChanged = true;
}

void TExtQuery::ClearValues(bool AClearAttributes)
{
    // The parameters stay and lose just their values, so this part needs no rebuild; clearing the
    // descriptor's values does.
    for (int i = 0; i < Params().Count(); ++i)
        Params()[i].Clear();
    if (AClearAttributes && FTableDef) {
        FTableDef->ClearAttrValues(false);
        FSqlChanged = true;
    }
}

void TExtQuery::Reset()
{
    // Each data set is closed before its fields are freed, the client ahead of the query.
    if (FClient) {
        FClient->Close();
        FreeFields(*FClient);
        FClient->FieldDefs().Clear();
    }
    Close();
    FreeFields(*this);
    FieldDefs().Clear();
    ClearValues(true);
    // The sort numbers in the descriptor outlive a reset, since false is passed here.
    ClearSQL(false);
}
