#pragma once

#include "platform/core/BaseCL.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

class TStrings;
class TStringList;

// Helpers on lists of strings. Where an item "carries" a number, the number is stored in
// the item's object slot (IntegerToObject).
class TTStrings : public TBaseCL
{
    ORVANTA_CLASS(TTStrings)
public:
    // Empty for an empty list; otherwise APrefix, the items joined by ASeparator, ASuffix.
    static QString ToCSV(const TStrings &AStrings, const QString &ASeparator = QStringLiteral(","),
                         const QString &APrefix = QString(), const QString &ASuffix = QString());
    // Trim every item in place (blanks and control characters) at both ends, the left
    // end or the right end.
    static void Trim(TStrings *S);
    static void TrimLeft(TStrings *S);
    static void TrimRight(TStrings *S);
    // True when AStr is not empty and occurs in AStrComp (case-sensitive).
    static bool StrInStr(const QString &AStr, const QString &AStrComp);
    // True when StrInStr holds for AStr and some item.
    static bool StrInStringList(const QString &AStr, const TStrings *AStringList);
    // The lines of Value, each ended by CR LF, after removing lines when there are more
    // than LineCount: with DirectionFwd the first LineCount lines, without it the last
    // LineCount + 1 lines.
    static QString StripLine(const QString &Value, int LineCount, bool DirectionFwd = true);
    // Empties the list and adds the folio types offered for choice ("Sales", "Invoice",
    // "Room", "Table"), each carrying its ordinal.
    static void AddFolioType(TStrings *Value);
    // Empties the list and adds the fourteen payment types offered for choice, in ordinal
    // order, each carrying its ordinal.
    static void AddPaymentType(TStrings *Value);
    // Adds every command-line parameter that begins with "/" without that character; true
    // when at least one was added, false without a list.
    static bool ExtractAppParms(TStrings *AParam);
    // The same over the given parameters (the program's name not included).
    static bool ExtractAppParms(TStrings *AParam, const QStringList &AArguments);
    // Frees the object of every item and empties the item's object slot.
    static void FreeObjects(TStrings *AStrings);
    // The number carried by the first item equal to AStr (the list's own comparison),
    // else Default.
    static int GetIdByNameDef(const TStrings *S, const QString &AStr, int Default);
    // The comma text of GetNumbersStringList; empty when that gives no list.
    static QString GetNumbers(const QString &AStr, QChar ADelimiter = u',', QChar AContDelimiter = u'-');
    // Expands a list of numbers and ranges: with "," and "-", "1,3-5,8" gives 1, 3, 4, 5,
    // 8. Tokens are taken up to ADelimiter until an empty one; a token with AContDelimiter
    // is a range start-end (nothing for an end below its start), and what follows a
    // further AContDelimiter is added as it is. A text holding anything but blanks,
    // digits and the two delimiters gives an empty list. No list (nullptr) when the text
    // cannot be expanded, among others when it asks for more than MaxNumbers numbers.
    static std::unique_ptr<TStringList> GetNumbersStringList(const QString &AStr, QChar ADelimiter = u',',
                                                             QChar AContDelimiter = u'-');

    // The most numbers GetNumbersStringList expands, so that "1-2000000000" cannot
    // exhaust memory.
    static constexpr int MaxNumbers = 100000;
};
