#pragma once

#include "framework/SQLTL.h"

#include "platform/core/Object.h"
#include "platform/core/Set.h"

#include <QString>

#include <memory>

class QIODevice;
class TDataSet;
class TField;
class TStrings;
class TStringList;

// The fixed items a pick list may start with. Each carries a negative number that no row
// key takes: eqastNone "<None>" -1, eqastEmpty "<None>" -2, eqastDefault "<None>" -3,
// eqastAll "<All>" -4 (captions translatable).
enum class TExtQueryAsStringsType { eqastNone, eqastEmpty, eqastDefault, eqastAll };
using TExtQueryAsStringsTypes = Set<TExtQueryAsStringsType>;

// What TTDataSet::ToStrings reads and where it writes; the members hold their defaults
// until the caller fills them.
struct TToStringsParams
{
    // The source rows.
    TDataSet *DataSet = nullptr;
    // The field whose value each item carries; empty: items carry nothing.
    QString KeyField;
    // The field whose text forms the item text.
    QString ResultField;
    // The list to fill.
    TStrings *Strings = nullptr;
    // Start at the first row (otherwise at the current row).
    bool FromFirst = true;
    // Empty Strings first (otherwise keep its items in front).
    bool ClearStrings = true;
    // The key is a character (the item carries its code), not an integer.
    bool CharKey = false;
    // The field whose text, padded or cut to three characters and followed by ". ", is put
    // in front of each item text.
    QString SortFieldName;
    // A second field appended to the item text after Delimiter.
    QString ResultField2;
    QString Delimiter = QStringLiteral(" ");
    // The fixed items put before the rows.
    TExtQueryAsStringsTypes Types;
};

// Helpers on data sets and their fields. Where an item of a list "carries" a number, the
// number is stored in the item's object slot (IntegerToObject). Errors of the data set (a
// field name it does not have, a field that cannot be written) reach the caller, after
// display updates were restored.
class TXState;

class TTDataSet : public TObject
{
    ORVANTA_CLASS(TTDataSet)
public:
    TTDataSet() = delete;

    // Copies the content of one blob field into another (which must be in edit or insert
    // state); always true.
    static bool CopyBlob(const TField *AFromField, TField *AToField);
    // Writes the field's value as text to Stream in UTF-16LE without byte-order mark and
    // moves the stream to its start; false when either is missing. Raises EWriteError when
    // the stream takes less than all of it.
    static bool LoadFromBlob(const TField *AField, QIODevice *Stream);
    // Reads the whole stream from its start as UTF-16LE text and assigns it to the field;
    // false when either is missing. Raises EReadError when the stream cannot be read from
    // its start.
    static bool SaveToBlob(QIODevice *Stream, TField *AField);

    // True when a field of the data set has this name (without regard to case); false
    // without a data set.
    static bool CheckIfFieldExists(const QString &AFieldName, const TDataSet *ADataSet);
    // The same test on the names of the data set's field definitions.
    static bool CheckIfFieldDefExists(const QString &AFieldName, const TDataSet *ADataSet);
    // Whether the database's table has the column, asked through the base query's check
    // (columns found are remembered for the rest of the process).
    static bool CheckIfFieldExistsSQL(const QString &AFieldName, const QString &ATableName);
    // Whether the database holds an object of that name and kind, asked on AState; a
    // failing query reaches the caller.
    static bool SQLObjectExists(const QString &AObjectName, TSQLObjectType AObjectType, TXState AState);

    // Appends the rows from the current one to the end as CSV lines to AStrings: first a
    // header of the field definition names, then one line per row, fields joined by
    // ASeparator. Only fields of the plain types (texts, numbers, Booleans, dates, times,
    // bytes) are written, in definition order; memo, blob, GUID, fixed-character and
    // FMT-BCD fields are left out. A Boolean is written "True" or "False", every other
    // value as its text trimmed of blanks and control characters. A value (or name) that
    // holds the separator, a double quote or a line break is enclosed in double quotes,
    // its quotes doubled; every other value is written as it is. Nothing happens unless
    // the data set is open and not at its end.
    static void ToCSVFieldStrings(TDataSet *ADataSet, TStrings *AStrings, const QString &ASeparator);
    // The CSV lines of the data set with "|" as separator, saved to AFileName in
    // Windows-1252. Raises EFCreateError when the file cannot be written.
    static void ToFileAsCsvStrings(TDataSet *ADataSet, const QString &AFileName);

    // The text of the field in every row from the first to the last, joined with nothing
    // between; empty for a closed data set.
    static QString ToString(TDataSet *ADataset, const QString &AFieldName);
    // From the first row to the last: the text of HelperResultFieldName in the row of
    // AHelper whose HelperPKFieldName equals the integer of FKFieldName, for every row
    // that has one, joined with nothing between; empty for a closed data set.
    static QString ToStringByHelper(TDataSet *ADataset, TDataSet *AHelper, const QString &FKFieldName,
                                    const QString &HelperPKFieldName, const QString &HelperResultFieldName);
    // A new list filled by ToStrings with the default parameters and these four.
    static std::unique_ptr<TStringList> ToStringList(TDataSet *ADataSet, const QString &AKeyField,
                                                     const QString &AResultField, bool AFromFirst = true);
    // Fills AParams.Strings with the fixed items of AParams.Types (in member order) and
    // then one item per row up to the end: "[sort text. ]result[delimiter result 2]",
    // carrying the key. With CharKey a row whose key text is empty is left out and the
    // item carries the low eight bits of the key's first character. Does nothing unless
    // the data set is open and a list is given; leaves the data set at its end.
    static void ToStrings(const TToStringsParams &AParams);

    // Reorders AStrings in the order of the data set's rows: for each row (the data set is
    // opened when closed, and read from its first row), the first item not moved yet that
    // carries the integer of APointerFieldName moves behind the items moved before it, so
    // a number that two rows name moves two items carrying it. Items no row names keep
    // their order behind the moved ones.
    static void SortByDataset(TDataSet *ADataSet, TStrings *AStrings, const QString &APointerFieldName);
    // Switches filtering off, sets the filter text and switches filtering on; moves to the
    // first row when asked.
    static void FilterSetAndEnable(TDataSet *ADataSet, const QString &AFilter, bool ALocateFirstRow);
};
