// The table query: criteria lines from the column values of its closed copy of the table
// descriptor, and the typing of their parameters.
#include "framework/DataComponents.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/StrUtils.h"
#include "platform/data/Params.h"

namespace {

// The comparison of a criterion with its parameter. An empty operator set compares with "=".
QString OperatorText(TOperatorInWhereSet AOperators, const QString &AParam)
{
    // The order of the tests is the precedence: <>, LIKE and NOT IN each win over any comparison
    // in the same set. oiwIN is not handled here, because CreateWhereSQL writes those lines
    // itself.
    if (AOperators.Contains(TOperatorInWhere::oiwNotEquals))
        return QStringLiteral(" <> ") + AParam;
    if (AOperators.Contains(TOperatorInWhere::oiwLIKE))
        return QStringLiteral(" LIKE ") + AParam;
    if (AOperators.Contains(TOperatorInWhere::oiwNotIN))
        return QStringLiteral(" NOT IN (") + AParam + u')';
    QString comparison;
    if (AOperators.Contains(TOperatorInWhere::oiwGreaterThan))
        comparison = QStringLiteral(">");
    else if (AOperators.Contains(TOperatorInWhere::oiwLessThan))
        comparison = QStringLiteral("<");
    // Equality is added to a comparison already chosen, so greater-than with equals gives ">=:P",
    // and less-than alone gives "<:P".
    if (AOperators.Contains(TOperatorInWhere::oiwEquals) || AOperators.IsEmpty())
        comparison += u'=';
    return comparison + AParam;
}

// The items of a comma-separated value: integers as numbers, anything else as a string
// literal, so that no value can change the statement.
QString InListText(const QString &AValue)
{
    QStringList items;
    // For example "7, 08,A'B" becomes 7,8,'A''B': items are trimmed, an integer is rewritten from
    // its number and so loses leading zeros, and QuotedStr doubles the inner quote. An empty item
    // becomes an empty literal.
    for (const QString &item : AValue.split(u',')) {
        const QString trimmed = item.trimmed();
        bool isInteger = false;
        const qlonglong number = trimmed.toLongLong(&isInteger);
        items.append(isInteger ? QString::number(number) : QuotedStr(trimmed));
    }
    return items.join(u',');
}

// The integers carried by the objects of a value list.
QString ValueListText(const TStringList &AValues)
{
    QStringList items;
    // Only the numbers stored as objects count; the strings beside them are ignored.
    for (int i = 0; i < AValues.Count(); ++i)
        items.append(QString::number(ObjectToInteger(AValues.Objects(i))));
    return items.join(u',');
}

// The IS NULL line of a criterion that gives no parameter; empty for niwNone and niwNOR.
QString NullTestLine(TNullInWhere ANull, bool AHasWhere, const QString &AReference)
{
    switch (ANull) {
    case TNullInWhere::niwOR:
        return (AHasWhere ? QStringLiteral(" OR ") : QStringLiteral("WHERE ")) + AReference + QStringLiteral(" IS NULL");
    case TNullInWhere::niwNAND:
        return (AHasWhere ? QStringLiteral(" AND NOT ") : QStringLiteral("WHERE  NOT ")) + AReference
            + QStringLiteral(" IS NULL");
    case TNullInWhere::niwAND:
        return (AHasWhere ? QStringLiteral(" AND ") : QStringLiteral("WHERE  ")) + AReference + QStringLiteral(" IS NULL");
    case TNullInWhere::niwNone:
    case TNullInWhere::niwNOR:
        break;
    }
    return QString();
}

bool IsString(const Variant &AValue)
{
    const TVarType type = AValue.VarType();
    return type == varUString || type == varString || type == varOleStr;
}

} // namespace

// Turns the descriptor's criteria into WHERE lines in ABuild.Text and collects in
// ABuild.ParamValues the values for the parameters those lines name. Lists are written into the
// text as literals and need no parameter.
void TExtQuery::CreateWhereSQL(TStatementBuild &ABuild)
{
    // In this mode no condition is written; the set columns are only handed on as parameter
    // values. It comes before the select modes, so smNone has no effect on it.
    if (FExecSQLMode == TExecSQLMode::esqlValues) {
        if (FTableDef)
            for (const TAttribute *attribute : *FTableDef)
                if (!attribute->FieldValue.IsEmpty())
                    ABuild.ParamValues.push_back({attribute->FieldName, attribute->DataType, attribute->FieldValue});
        return;
    }
    if (FSelectMode.Contains(TSelectMode::smNone)) {
        // A condition that is never true: the statement keeps its columns but finds no row.
        ABuild.Append(QStringLiteral("WHERE 1=2"));
        return;
    }
    if (!FSelectMode.Contains(TSelectMode::smParam) || !FTableDef)
        return;
    // A select with smCustom is its own text and extra lines: the column values written on
    // the closed query are no conditions of it (a write statement still takes them).
    if (FSelectMode.Contains(TSelectMode::smCustom) && FExecSQLMode == TExecSQLMode::esqlNone)
        return;

    bool hasWhere = false;
    int counted = 0; // criterion lines written
    for (const TAttribute *attribute : *FTableDef) {
        const bool hasList = attribute->FieldValues && attribute->FieldValues->Count() > 0;
        const bool hasValue = !attribute->FieldValue.IsEmpty();
        // A column of unknown type can be a criterion only through a value list, since its
        // literals need no parameter type. Otherwise a value or a NULL mode is enough.
        const bool isCriterion = (attribute->DataType != TFieldType::ftUnknown
                                  && (hasValue || attribute->FieldNull != TNullInWhere::niwNone))
            || hasList;
        if (!isCriterion)
            continue;
        // The text may already have a WHERE of its own. It counts only if it stands after the last
        // FROM: in "SELECT (SELECT X FROM B WHERE Y=1) FROM A" it belongs to the inner select, so
        // the first criterion still has to open a WHERE.
        if (!hasWhere)
            hasWhere = counted > 0
                || (ABuild.Text.contains(QLatin1String("WHERE "), Qt::CaseInsensitive)
                    && ABuild.Text.lastIndexOf(QLatin1String("WHERE")) > ABuild.Text.lastIndexOf(QLatin1String("FROM")));
        const QString joiner = hasWhere ? QStringLiteral("AND ") : QStringLiteral("WHERE ");
        const QString reference = ColumnReference(*attribute);
        const QString &name = attribute->FieldName;
        const QString param = u':' + name;
        const TNullInWhere nullMode = attribute->FieldNull;
        // Tells whether the value goes along as a parameter; branches that write literals or a
        // bare NULL test switch it off.
        bool giveValue = true;
        QString line;
        // A value list takes precedence over a single value and over the NULL mode.
        if (hasList) {
            line = joiner + reference + QStringLiteral(" in (") + ValueListText(*attribute->FieldValues) + u')';
            giveValue = false;
        } else if (hasValue && attribute->FieldOperator.Contains(TOperatorInWhere::oiwIN)) {
            line = joiner + reference + QStringLiteral(" in (") + InListText(attribute->FieldValue.ToString()) + u')';
            // If the text names the parameter already, no second condition is added for it; the
            // last branch then decides whether the value is still supplied.
            giveValue = false;
        } else if (hasValue && nullMode != TNullInWhere::niwAND && !ABuild.Text.contains(param)) {
            switch (nullMode) {
            case TNullInWhere::niwOR:
                // Replacing NULL by the parameter makes NULL rows match as well: with 5, the rows
                // NULL and 5 pass and 7 does not. The operator set plays no part in the three NULL
                // modes here.
                line = joiner + QStringLiteral("IsNull(") + reference + QStringLiteral(", ") + param
                    + QStringLiteral(") = ") + param;
                break;
            case TNullInWhere::niwNOR:
                // The reverse of niwOR: with 5, NULL turns into 5 and drops out together with 5,
                // while 7 passes.
                line = joiner + QStringLiteral("IsNull(") + reference + QStringLiteral(", ") + param
                    + QStringLiteral(") <> ") + param;
                break;
            case TNullInWhere::niwNAND:
                // An equality is never true for NULL, so the demand for a non-NULL column needs no
                // test of its own.
                line = joiner + reference + u'=' + param;
                break;
            default:
                line = joiner + reference + OperatorText(attribute->FieldOperator, param);
                break;
            }
        } else {
            // No value, the parameter named already (a custom text), or a value together
            // with niwAND: the column must be NULL and gets no parameter.
            line = NullTestLine(nullMode, hasWhere, reference);
            // With niwNone the line stays empty, but the parameter stands in the custom text and
            // still needs its value.
            giveValue = nullMode == TNullInWhere::niwNone;
        }
        // A criterion that wrote no line leaves the WHERE to the next one.
        if (!line.isEmpty()) {
            ABuild.Append(line);
            ++counted;
        }
        if (giveValue && hasValue)
            ABuild.ParamValues.push_back({name, attribute->DataType, attribute->FieldValue});
    }
}

// Gives one parameter its value and type. A string is passed as a string whatever the column type;
// other values follow ADataType. An empty value leaves the parameter as it is.
void TExtQuery::CreateParamSQL(const QString &AName, TFieldType ADataType, const Variant &AValue)
{
    if (AValue.IsEmpty())
        return;
    TParam &param = ParamByName(AName);
    param.SetSecret(FSecretColumns.contains(AName, Qt::CaseInsensitive));
    if (IsString(AValue)) {
        param.SetAsString(AValue.ToString());
        return;
    }
    if (AValue.IsNull()) {
        // Null has no type of its own, so the column's type is set explicitly.
        param.SetDataType(ADataType);
        param.SetValue(AValue);
        return;
    }
    // Money as the parameter's own decimal kind, else as currency.
    const auto setDecimal = [&param](Currency value) {
        // The kind the parameter already has decides here, not the column type, so a parameter
        // prepared as BCD stays BCD.
        if (param.DataType() == TFieldType::ftBCD)
            param.SetAsBCD(value);
        else if (param.DataType() == TFieldType::ftFMTBcd)
            param.SetAsFMTBCD(value);
        else
            param.SetAsCurrency(value);
    };
    switch (ADataType) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftWideString:
    case TFieldType::ftWideMemo:
        param.SetAsString(AValue.ToString());
        break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
        param.SetAsInteger(AValue.ToInteger());
        break;
    case TFieldType::ftLargeint:
        param.SetAsLargeInt(AValue.ToInt64());
        break;
    case TFieldType::ftBoolean:
        param.SetAsBoolean(AValue.ToBoolean());
        break;
    case TFieldType::ftFloat:
        setDecimal(Currency::FromDouble(AValue.ToDouble()));
        break;
    case TFieldType::ftCurrency:
        setDecimal(AValue.ToCurrency());
        break;
    case TFieldType::ftBCD:
        param.SetAsBCD(AValue.ToCurrency());
        break;
    case TFieldType::ftDate:
        // As a number, a date-time counts days, with the time of day as the fraction: 0.75 is
        // 18:00.
        param.SetAsDate(TDateTime(AValue.ToDouble()));
        break;
    case TFieldType::ftTime:
        param.SetAsTime(TDateTime(AValue.ToDouble()));
        break;
    case TFieldType::ftDateTime:
        param.SetAsDateTime(TDateTime(AValue.ToDouble()));
        break;
    case TFieldType::ftTimeStamp:
        param.SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(AValue.ToDateTime()));
        break;
    case TFieldType::ftFMTBcd:
        param.SetAsFMTBCD(AValue.ToCurrency());
        break;
    case TFieldType::ftByte:
        param.SetAsByte(AValue.ToInteger());
        break;
    default:
        // Unsupported types are refused instead of being bound with a guessed type. The message
        // names the types but not the value, which may be secret.
        throw EOrvantaException(
            ClassName(), QStringLiteral("CreateParamSQL"),
            QStringLiteral(": Variant Field \"%s\" Value of type \"%s\" does not match the original Field DataType \"%s\""),
            {AName, VarTypeAsText(AValue.VarType()), FieldTypeName(ADataType)});
    }
}
