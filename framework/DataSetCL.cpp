/*
 * Turns the rows of a data set into list items, CSV lines or joined text, and also moves blob text
 * to and from streams, looks up fields and reorders lists. The row loops move the data set's own
 * cursor and leave it at the end, so a caller that needs its position must keep it. ToStringList
 * and ToFileAsCsvStrings only prepare the arguments and the target for ToStrings and
 * ToCSVFieldStrings. Display updates and list notifications are held by scope objects, which
 * release them on exceptions too.
 */
#include "framework/DataSetCL.h"

#include "framework/BaseX.h"
#include "framework/StringCL.h"

#include "platform/core/Exception.h"
#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"
#include "platform/data/DataSet.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QSaveFile>
#include <QStringList>
#include <QtEndian>

#include <vector>

namespace {

// Holds the display updates of a data set's controls for its lifetime.
class TControlsDisabled
{
public:
    explicit TControlsDisabled(TDataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~TControlsDisabled() { m_dataSet.EnableControls(); }
    // A copy would call EnableControls a second time for a single DisableControls, so copying is
    // ruled out; TListUpdate does the same for its own pair of calls.
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
    // Only a reference is held, so the data set has to outlive this object.
    TDataSet &m_dataSet;
};

// Holds the change notifications of a list for its lifetime.
class TListUpdate
{
public:
    explicit TListUpdate(TStrings &list) : m_list(list) { m_list.BeginUpdate(); }
    ~TListUpdate() { m_list.EndUpdate(); }
    TListUpdate(const TListUpdate &) = delete;
    TListUpdate &operator=(const TListUpdate &) = delete;

private:
    TStrings &m_list;
};

// --- pick lists ---------------------------------------------------------------------------

struct TFixedItem
{
    TExtQueryAsStringsType Type;
    const char *Caption;
    int Number;
};

// The order of this table is the order of the items in the list. Three captions read the same, so
// only the number tells those items apart. The macro merely marks the captions for translation;
// the lookup happens in AddFixedItems and so follows the language in use at that time.
const TFixedItem FixedItems[] = {
    {TExtQueryAsStringsType::eqastNone, QT_TRANSLATE_NOOP("TTDataSet", "<None>"), -1},
    {TExtQueryAsStringsType::eqastEmpty, QT_TRANSLATE_NOOP("TTDataSet", "<None>"), -2},
    {TExtQueryAsStringsType::eqastDefault, QT_TRANSLATE_NOOP("TTDataSet", "<None>"), -3},
    {TExtQueryAsStringsType::eqastAll, QT_TRANSLATE_NOOP("TTDataSet", "<All>"), -4},
};

void AddFixedItems(TStrings &AList, TExtQueryAsStringsTypes ATypes)
{
    for (const TFixedItem &item : FixedItems)
        if (ATypes.Contains(item.Type))
            AList.AddObject(QCoreApplication::translate("TTDataSet", item.Caption), IntegerToObject(item.Number));
}

// The fields ToStrings reads in every row; null for those the parameters leave empty.
struct TItemFields
{
    // The fields are looked up once before the row loop instead of in every row. Only the result
    // field is required; an empty name for one of the others switches that part off.
    explicit TItemFields(const TToStringsParams &AParams)
        : Key(OptionalField(*AParams.DataSet, AParams.KeyField)),
          Result(AParams.DataSet->FieldByName(AParams.ResultField)),
          Sort(OptionalField(*AParams.DataSet, AParams.SortFieldName)),
          Result2(OptionalField(*AParams.DataSet, AParams.ResultField2))
    {
    }

    static TField *OptionalField(const TDataSet &ADataSet, const QString &AName)
    {
        return AName.isEmpty() ? nullptr : ADataSet.FieldByName(AName);
    }

    TField *Key;
    TField *Result;
    TField *Sort;
    TField *Result2;
};

// With sort text 7, result Oak, delimiter blank and second result Red, the item reads "  7. Oak
// Red". The delimiter depends on the second field being named, not on its text, so an empty second
// text still leaves the delimiter at the end.
QString ItemText(const TItemFields &AFields, const QString &ADelimiter)
{
    QString text = AFields.Result->AsString();
    if (AFields.Sort)
        text.prepend(TString::LeftPadStr(AFields.Sort->AsString(), u' ', 3) + QStringLiteral(". "));
    if (AFields.Result2)
        text += ADelimiter + AFields.Result2->AsString();
    return text;
}

// Adds the item of the current row, unless a character key is empty.
void AddRowItem(TStrings &AList, const TItemFields &AFields, const TToStringsParams &AParams)
{
    if (!AFields.Key) {
        AList.Add(ItemText(AFields, AParams.Delimiter));
    } else if (AParams.CharKey) {
        const QString key = AFields.Key->AsString();
        // The key A is carried as 65. The mask drops the upper byte, so a character such as U+0141
        // is carried as 65 as well.
        if (!key.isEmpty())
            AList.AddObject(ItemText(AFields, AParams.Delimiter), IntegerToObject(key.at(0).unicode() & 0xFF));
    } else {
        AList.AddObject(ItemText(AFields, AParams.Delimiter), IntegerToObject(AFields.Key->AsInteger()));
    }
}

// --- CSV ----------------------------------------------------------------------------------

bool IsWrittenToCsv(TFieldType AType)
{
    using enum TFieldType;
    switch (AType) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat:
    case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime: case ftBytes:
    case ftAutoInc: case ftWideString: case ftLargeint: case ftTimeStamp: case ftLongWord:
    case ftShortint: case ftByte: case ftExtended:
        return true;
    // The list above names what is written, so a type added later stays out of the CSV until it is
    // entered there.
    default:
        return false;
    }
}

// The value as one CSV field: enclosed in double quotes, its quotes doubled, when it holds
// the separator, a double quote or a line break; otherwise as it is.
QString CsvField(const QString &AValue, const QString &ASeparator)
{
    // An empty separator is tested first because contains is true for an empty string, which would
    // put quotes around every value.
    const bool needsQuotes = (!ASeparator.isEmpty() && AValue.contains(ASeparator)) || AValue.contains(u'"')
                             || AValue.contains(u'\r') || AValue.contains(u'\n');
    if (!needsQuotes)
        return AValue;
    QString quoted = AValue;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // too. The value 5" becomes "5""".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString CsvText(const TField &AField)
{
    if (AField.DataType() == TFieldType::ftBoolean)
        return AField.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    // Trimming comes before CsvField looks at the text, so a line break at the very end of a value
    // does not cause quotes.
    return Trim(AField.AsString());
}

// The positions of the field definitions whose type the CSV export writes.
std::vector<int> CsvColumns(const TFieldDefs &ADefs)
{
    // Header and lines both use this one list of positions, which keeps names and values in the
    // same columns.
    std::vector<int> columns;
    for (int i = 0; i < ADefs.Count(); ++i)
        if (IsWrittenToCsv(ADefs[i].DataType))
            columns.push_back(i);
    return columns;
}

QString CsvHeader(const TFieldDefs &ADefs, const std::vector<int> &AColumns, const QString &ASeparator)
{
    QStringList names;
    for (int column : AColumns)
        names.append(CsvField(ADefs[column].Name, ASeparator));
    return names.join(ASeparator);
}

// The CSV line of the current row: the fields at the positions of the written definitions.
QString CsvLine(const TDataSet &ADataSet, const std::vector<int> &AColumns, const QString &ASeparator)
{
    QStringList values;
    // The position of a definition is used as a field index, so field and definition order have to
    // agree.
    for (int column : AColumns)
        values.append(CsvField(CsvText(*ADataSet.Fields(column)), ASeparator));
    return values.join(ASeparator);
}

// --- sorting ------------------------------------------------------------------------------

// The first item from AFrom on that carries ANumber; -1 when none.
int IndexOfCarried(const TStrings &AList, int ANumber, int AFrom)
{
    // Starting at AFrom lets SortByDataset pass over the items it has already placed.
    for (int i = AFrom; i < AList.Count(); ++i)
        if (ObjectToInteger(AList.Objects(i)) == ANumber)
            return i;
    return -1;
}

} // namespace

// --- blobs --------------------------------------------------------------------------------

bool TTDataSet::CopyBlob(const TField *AFromField, TField *AToField)
{
    AToField->SetValue(AFromField->Value());
    return true;
}

bool TTDataSet::LoadFromBlob(const TField *AField, QIODevice *Stream)
{
    if (!AField || !Stream)
        return false;
    const QString text = AField->AsString();
    // Each UTF-16 unit takes two bytes, low byte first on every platform: "Ab" is written as 41 00
    // 62 00. The buffer can start uninitialized because the conversion fills it completely.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    if (Stream->write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
    Stream->seek(0);
    return true;
}

bool TTDataSet::SaveToBlob(QIODevice *Stream, TField *AField)
{
    if (!Stream || !AField)
        return false;
    // A device without random access, such as a socket, fails at seek and so ends in the
    // exception.
    if (!Stream->isReadable() || !Stream->seek(0))
        throw EReadError(QStringLiteral("Stream read error"));
    const QByteArray bytes = Stream->readAll();
    // The division rounds down, so an odd last byte is ignored: five bytes give two characters.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.constData(), text.size(), text.data());
    AField->SetAsString(text);
    return true;
}

// --- fields -------------------------------------------------------------------------------

bool TTDataSet::CheckIfFieldExists(const QString &AFieldName, const TDataSet *ADataSet)
{
    if (!ADataSet)
        return false;
    for (int i = 0; i < ADataSet->FieldCount(); ++i)
        if (SameText(ADataSet->Fields(i)->FullName(), AFieldName))
            return true;
    return false;
}

bool TTDataSet::CheckIfFieldDefExists(const QString &AFieldName, const TDataSet *ADataSet)
{
    if (!ADataSet)
        return false;
    const TFieldDefs &defs = ADataSet->FieldDefs();
    for (int i = 0; i < defs.Count(); ++i)
        if (SameText(defs[i].Name, AFieldName))
            return true;
    return false;
}

// --- CSV ----------------------------------------------------------------------------------

void TTDataSet::ToCSVFieldStrings(TDataSet *ADataSet, TStrings *AStrings, const QString &ASeparator)
{
    // The end test means that a data set without rows yields no header either.
    if (!ADataSet || !AStrings || !ADataSet->Active() || ADataSet->Eof())
        return;
    const TListUpdate listUpdate(*AStrings);
    // Destroyed before listUpdate, so the controls are enabled again before the list reports its
    // change.
    const TControlsDisabled controlsDisabled(*ADataSet);
    const std::vector<int> columns = CsvColumns(ADataSet->FieldDefs());
    AStrings->Add(CsvHeader(ADataSet->FieldDefs(), columns, ASeparator));
    // There is no call of First, so rows before the current one are left out unless the caller
    // moves there beforehand.
    for (; !ADataSet->Eof(); ADataSet->Next())
        AStrings->Add(CsvLine(*ADataSet, columns, ASeparator));
}

void TTDataSet::ToFileAsCsvStrings(TDataSet *ADataSet, const QString &AFileName)
{
    TStringList lines;
    ToCSVFieldStrings(ADataSet, &lines, QStringLiteral("|"));
    // QSaveFile writes to a temporary file and replaces the target only in commit, so an existing
    // file survives a failed export.
    QSaveFile file(AFileName);
    const bool written = file.open(QIODevice::WriteOnly)
                         && file.write(EncodeTextFile(lines.Text(), TTextFileEncoding::Ansi)) >= 0 && file.commit();
    if (!written)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
}

// --- texts and lists ----------------------------------------------------------------------

QString TTDataSet::ToString(TDataSet *ADataset, const QString &AFieldName)
{
    QString result;
    if (!ADataset || !ADataset->Active())
        return result;
    for (ADataset->First(); !ADataset->Eof(); ADataset->Next())
        result += ADataset->FieldByName(AFieldName)->AsString();
    return result;
}

QString TTDataSet::ToStringByHelper(TDataSet *ADataset, TDataSet *AHelper, const QString &FKFieldName,
                                    const QString &HelperPKFieldName, const QString &HelperResultFieldName)
{
    QString result;
    if (!ADataset || !ADataset->Active())
        return result;
    for (ADataset->First(); !ADataset->Eof(); ADataset->Next()) {
        const int key = ADataset->FieldByName(FKFieldName)->AsInteger();
        // Locate also moves the cursor of AHelper, and the next line reads from the row it found.
        // A key without a match adds nothing, and a repeated key adds its text again.
        if (AHelper->Locate(HelperPKFieldName, Variant(key)))
            result += AHelper->FieldByName(HelperResultFieldName)->AsString();
    }
    return result;
}

std::unique_ptr<TStringList> TTDataSet::ToStringList(TDataSet *ADataSet, const QString &AKeyField,
                                                     const QString &AResultField, bool AFromFirst)
{
    auto list = std::make_unique<TStringList>();
    TToStringsParams params;
    params.DataSet = ADataSet;
    params.KeyField = AKeyField;
    params.ResultField = AResultField;
    params.Strings = list.get();
    params.FromFirst = AFromFirst;
    // For a missing or closed data set ToStrings returns at once, so the caller gets an empty list
    // and not null.
    ToStrings(params);
    return list;
}

void TTDataSet::ToStrings(const TToStringsParams &AParams)
{
    if (!AParams.DataSet || !AParams.Strings || !AParams.DataSet->Active())
        return;
    TDataSet &dataSet = *AParams.DataSet;
    // Items are collected here and reach the target only after the last row. If reading fails, the
    // target keeps its old items, or is empty when ClearStrings was set.
    TStringList items;
    if (AParams.ClearStrings)
        AParams.Strings->Clear();
    else
        items.AddStrings(*AParams.Strings);
    {
        // The inner block ends the hold on the controls before the target list is filled.
        const TControlsDisabled controlsDisabled(dataSet);
        if (AParams.FromFirst)
            dataSet.First();
        AddFixedItems(items, AParams.Types);
        // Field names are looked up only when there is a row, so an empty data set gives just the
        // fixed items.
        if (!dataSet.Eof()) {
            const TItemFields fields(AParams);
            for (; !dataSet.Eof(); dataSet.Next())
                AddRowItem(items, fields, AParams);
        }
    }
    const TListUpdate listUpdate(*AParams.Strings);
    // Items to be kept were already copied into items, so without this second clearing they would
    // appear twice.
    AParams.Strings->Clear();
    AParams.Strings->AddStrings(items);
}

void TTDataSet::SortByDataset(TDataSet *ADataSet, TStrings *AStrings, const QString &APointerFieldName)
{
    if (!ADataSet->Active())
        ADataSet->Open();
    int target = 0;
    // Items carrying 3, 1, 2 with rows 1 and 3: the 1 moves to position 0, the 3 is then found at
    // position 1 and stays there, and the result is 1, 3, 2. The target advances only on a hit, so
    // a row without an item leaves no gap.
    for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
        const int number = ADataSet->FieldByName(APointerFieldName)->AsInteger();
        const int found = IndexOfCarried(*AStrings, number, target);
        if (found >= 0)
            AStrings->Move(found, target++);
    }
}

void TTDataSet::FilterSetAndEnable(TDataSet *ADataSet, const QString &AFilter, bool ALocateFirstRow)
{
    // Filtering is off while the text changes, so the new filter takes effect in one step when it
    // is switched on again.
    ADataSet->SetFiltered(false);
    ADataSet->SetFilter(AFilter);
    ADataSet->SetFiltered(true);
    if (ALocateFirstRow)
        ADataSet->First();
}

bool TTDataSet::CheckIfFieldExistsSQL(const QString &AFieldName, const QString &ATableName)
{
    return TBaseQuery::FieldExistsSQL(AFieldName, ATableName);
}

bool TTDataSet::SQLObjectExists(const QString &AObjectName, TSQLObjectType AObjectType, TXState AState)
{
    TBaseQuery query(nullptr, AState);
    query.SelectSQLObjectExist(AObjectName, AObjectType);
    query.Open();
    // The end test comes first, so a result without rows counts as not existing and no field is
    // read.
    return !query.Eof() && query.Fields(0)->AsInteger() > 0;
}
