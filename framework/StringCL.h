#pragma once

#include "platform/core/BaseCL.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/Set.h"

#include <QBuffer>
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

class Variant;

// A set of 8-bit characters (the original's "set of AnsiChar"): 256 bits. A character above
// 255 is never a member.
class TSysCharSet
{
public:
    TSysCharSet() = default;
    // The characters of the text (those above 255 are ignored): TSysCharSet(u"0123456789").
    explicit TSysCharSet(QStringView chars);

    // The characters from first to last, both included.
    static TSysCharSet Range(char16_t first, char16_t last);

    bool Contains(QChar c) const { return c.unicode() < 256 && m_bits.test(c.unicode()); }
    TSysCharSet &Include(QChar c);

    friend TSysCharSet operator+(TSysCharSet a, const TSysCharSet &b)
    {
        a.m_bits |= b.m_bits;
        return a;
    }
    friend bool operator==(const TSysCharSet &a, const TSysCharSet &b) = default;

private:
    std::bitset<256> m_bits;
};

// The options of TString::CompareStr.
enum class TCompareOption { coCaseInsensitive, coRemoveInvalidChars, coByChar };
using TCompareOptionSet = Set<TCompareOption>;

// The fields between separators, as TString::Explode returns them.
using ShortStringArray = QStringList;

// One entry of the card-prefix table that TString::ValidCreditCard searches: the digits a
// card number begins with, the card's name, and the accepted card-number lengths as a bit
// mask over the lengths 12 to 43 (bit n stands for length 12 + n).
struct TCreditCardRecord
{
    QStringView Prefix;
    QStringView Name;
    uint32_t AcceptedLengths;

    constexpr bool AcceptsLength(qsizetype length) const
    {
        return length >= 12 && length <= 43 && ((AcceptedLengths >> (length - 12)) & 1U);
    }
};

// Raised by the Base64 operations of TString.
ORVANTA_DECLARE_EXCEPTION(EMimeError, Exception)

// The string library: class operations only, never instantiated. Texts are UTF-16, a
// character is one UTF-16 unit, and positions are 1-based as in the platform's string
// routines. Upper- and lower-casing map one character at a time, so positions found in a
// case-mapped text are positions in the original.
class TString : public TBaseCL
{
    ORVANTA_CLASS(TString)
public:

    // --- Removing and replacing characters ---------------------------------------------

    // Removes every "[" and "]".
    static QString StripBrackets(const QString &AString);
    // Replaces every blank, '"', '*', ',', '/', ':', '<', '>', '?', '\' and '|' by the whole
    // AReplaceChar text (which may be empty or longer than one character).
    static QString StripInvalidFileChars(const QString &Value, const QString &AReplaceChar);
    // The same over blank, '"', '$', '*', ',', '-', '.', '/', ':', '<', '>', '?', '@', '\',
    // '{', '|', '}'.
    static QString StripInvalidComponentNameChars(const QString &Value, const QString &AReplaceChar);
    // Replaces every character that does not occur in AValidChars by the first character of
    // AReplaceChar, or removes it when AReplaceChar is empty.
    static QString StripInvalidChars(const QString &AString, const QString &AValidChars,
                                     const QString &AReplaceChar);
    // Without AOnlyLeading as above. With it: leading ALeadingChar characters are dropped,
    // the first other character is kept as it is, and every later character is kept when it
    // occurs in AValidChars and replaced by the whole AReplaceChar text otherwise.
    static QString StripInvalidChars(const QString &AString, const QString &AValidChars,
                                     bool AOnlyLeading, QChar ALeadingChar,
                                     const QString &AReplaceChar);
    // Removes every '"' and '\''.
    static QString StripInvalidSQLChars(const QString &Value);
    // Removes every '"'.
    static QString StripQuotationMarks(const QString &AString);
    // Keeps only the characters in the set, in order.
    static QString FastKeepChars(const QString &AText, const TSysCharSet &AChars);
    // Keeps only '*', '+', '-', '/', digits, the ASCII letters and "ÅÆÖØåæöø".
    static QString QualifyString(const QString &AStr);
    // Keeps only the digits 0 to 9.
    static QString ExtractNumbers(const QString &AStr);
    // Doubles every '&' so that a caption shows it; a text that already holds "&&" anywhere
    // is returned unchanged.
    static QString RemoveAmpersand(const QString &AValue);
    // One byte per character: its position in the GSM 7-bit default alphabet (3GPP TS
    // 23.038, "@" is 0), or the low 8 bits of its code when the alphabet lacks it.
    static QByteArray ConvertTo7Bit(const QString &AText);
    // Removes every leading and trailing C; the leading run; the trailing run.
    static QString TrimChar(const QString &S, QChar C);
    static QString TrimCharLeft(const QString &S, QChar C);
    static QString TrimCharRight(const QString &S, QChar C);
    // Removes trailing characters while the last one occurs in Chars.
    static QString RightTrimChars(const QString &S, const QString &Chars);
    // Removes one final CR LF pair.
    static QString TrimTrailingLineFeed(const QString &AString);
    // Removes everything up to and including the first '_'.
    static QString RemoveCountryCodeFromPhoneMask(const QString &APhoneMask);

    // --- Markup -------------------------------------------------------------------------

    // The plain text of an HTML text: tags and line breaks dropped, runs of white space
    // collapsed to their last character, then &quot; &apos; &gt; &lt; &amp; decoded in this
    // order (so "&amp;lt;" becomes "&lt;" and stays so).
    static QString StripHTMLTags(const QString &AHTML);
    // The plain text of an RTF text: "\\", "\{" and "\}" give the character; any other
    // backslash sequence is skipped up to and including the next ';'.
    static QString StripRTFTags(const QString &ARTF);
    // "<tag>text</tag>" with tag and text trimmed.
    static QString TagAdd(const QString &aTag, const QString &AString);
    // False and an empty AString when "<tag>" does not occur; otherwise true and the text
    // between the first "<tag>" and the first "</tag>" (empty when that is missing or comes
    // first). The tag is trimmed; names compare exactly.
    static bool TaggedToString(const QString &aTag, const QString &ATaggedValue, QString &AString);
    // The text between "<TAG>" and "</TAG>", found without regard to case; empty when either
    // is missing or the closing tag comes first. Upper-cased when asked.
    static QString ExtractData(const QString &ATag, const QString &AXMLStr, bool AUpperCaseResult);

    // --- Names and capitalisation ------------------------------------------------------

    // The name laid out by a format of the letters F (first), L (last) and M (middle name):
    // the text around the letters is kept (upper-cased), and a slot with an empty name drops
    // the text before it. Without any of the letters: "first middle last" when all three are
    // given, else "first last", else the last name. The result is trimmed.
    static QString FormatFullName(const QString &AFormat, const QString &AFirstName,
                                  const QString &ALastName, const QString &AMiddleName);
    // Lower case with the first letter of each word upper-cased (after a blank, '\'' or
    // '-', and after a leading "Mc": "mcdonald" -> "McDonald").
    static QString UpcaseFirstChar(const QString &AString);
    // The trimmed text, or "(Empty)" (translatable) when that is empty.
    static QString Empty(const QString &AStr);
    // " " when Condition holds, else "".
    static QString Space(bool Condition);
    // "" for 0, else the decimal text.
    static QString AKIntToStrNoZero(int i);

    // --- Numbers, prices and dates as text ---------------------------------------------

    // The decimal text, with '0' characters put in front up to ADigits characters (before a
    // minus sign too: -5 with 3 digits is "0-5").
    static QString FormatNumber(int ANumber, int ADigits);
    static QString FormatReferenceNumber(int ANumber);
    static QString FormatGuestNumber(int ANumber);
    // "001234/005": the 6-digit reference number, then AChar and the 3-digit guest number
    // when AGuestNumber > 0, else four blanks when AFullLength.
    static QString FormatCompleteNumber(int AReferenceNumber, int AGuestNumber, bool AFullLength,
                                        QChar AChar);
    // The reverse of FormatCompleteNumber: without '/', the whole text is the reference
    // number and the guest number is 0; with '/', the trimmed text before it and the trimmed
    // four characters after it. A part that is no integer gives -1 and a false result.
    static bool UnformatCompleteNumber(const QString &ACompleteNumber, int &AReferenceNumber,
                                       int &AGuestNumber);
    // The text right-aligned in NumDigit characters with every blank turned into '0'; a
    // longer text keeps its last NumDigit characters.
    static QString LeadingZeros(int NumDigit, const QString &Value);
    // The number zero-filled to at least NumDigit digits; a longer text keeps its last
    // NumDigit characters.
    static QString LeadingZeros(int NumDigit, int Value);
    // Padded on the left with AChar to ALength characters, or cut to its first ALength.
    static QString LeftPadStr(const QString &AStr, QChar AChar, int ALength);
    // "" for 0, else "." and that many "0".
    static QString Decimals(uint8_t NumberOfDecimalsInPrices);
    // The value with the pattern "#,##0" + Decimals and the process-wide separators.
    static QString FormatPrice(uint8_t NumberOfDecimalsInPrices, Currency Value);
    // The value with the pattern "0" + Decimals (no thousand separators).
    static QString FormatPriceSOAP(uint8_t NumberOfDecimalsInPrices, Currency Value);
    // A check-box cell: "0" gives "", "-1" gives "1", anything else is returned unchanged.
    static QString StrToStringGrid(const QString &S);
    // "mrOK" ... "mrAll" for 1 to 8, else "mrNotDefined=" and the number.
    static QString ModalResultToText(int LValue);
    // Date and time in the process-wide short date format and "hh:mm:ss zzz"; the time is
    // left out at midnight.
    static QString Datetime2Str(TDateTime ADatetime);

    // --- Random texts -------------------------------------------------------------------

    // ALength digits from "0" to "8".
    static QString RandomNumbers(int ALength);
    // ALength characters drawn uniformly from a-z, A-Z and 0-9; "" for 0 or less.
    static QString RandomString(int ALength);

    // --- Searching, splitting and joining ----------------------------------------------

    static int CharacterCount(QChar ACharValue, const QString &AString);
    // True when some character of the text is in the set.
    static bool CharInString(const TSysCharSet &ACharSet, const QString &AStr);
    // The number of non-overlapping occurrences; 0 when either text is empty.
    static int CountPos(const QString &SubStr, const QString &S);
    // The position of the last occurrence, 0 when none.
    static int LastPos(const QString &SubStr, const QString &S);
    // The last Index characters.
    static QString RightSubString(const QString &S, int Index);
    // True when no character occurs twice.
    static bool Unique(const QString &AString);
    // True when the text holds any of '%', '*', '?', '\', '_'.
    static bool AnyWildCard(const QString &AStr);
    // True when an element equals Value with the ASCII letters compared in upper case.
    static bool IndexOf(const QString &Value, const QStringList &Array);
    // True when every element occurs in AString (ASCII letters in upper case); an empty
    // element counts as not occurring; true for an empty list.
    static bool TextInString(const QStringList &Texts, const QString &AString);
    // True when an item of the comma text (commas or blanks between items, '"' grouping)
    // equals AElement without regard to case.
    static bool IsElementInCommalist(const QString &AElement, const QString &ACommalist);
    static int StringArrayElementMaxLength(const QStringList &AStringArray);
    // EmptyValue when Str is empty; otherwise the position of Sep + SubStr + Sep in Str,
    // both upper-cased (0 when absent). The caller puts Sep around Str itself.
    static int PosCSV(const QString &SubStr, const QString &Str, int EmptyValue, const QString &Sep);
    // The smallest position of start + SubStr + end in Str over every start and end text
    // (the position of the start text), 0 when none. StartValues and EndValues are a
    // variant array (their first StartCount, EndCount elements are used) or a single value
    // (Null as ""). With BreakAfterFirstMatch the first combination found is returned.
    static int PosToken(const QString &SubStr, const QString &Str, int StartCount, int EndCount,
                        const Variant &StartValues, const Variant &EndValues,
                        bool BreakAfterFirstMatch);
    // The trimmed FieldIndex-th field (1-based); "" below 1; beyond the last field the last.
    static QString GetField(const QString &s, int FieldIndex, QChar Delimiter);
    // Returns the text before the first Token and removes it, with the Token, from S;
    // without a Token all of S is returned and S becomes empty.
    static QString ResolveNextToken(QString &S, QChar Token);
    // The fields between separators, empty ones included; none for an empty text.
    static ShortStringArray Explode(const QString &AStr, QChar ASeparator);
    // The 8-bit items (Windows-1252, at most 255 bytes each) joined by ASeparator.
    static QString Implode(const QList<QByteArray> &AList, const QString &ASeparator);
    // Target + Wildcard + Source, or Source alone when Target is empty.
    static QString ConcatWithWildcard(const QString &Target, const QString &Source,
                                      const QString &Wildcard);
    // The file name with Depth more path components before it, each with its preceding
    // delimiter ('\' or '/'): C:\b\c\a.txt with depth 1 gives \c\a.txt. A name without a
    // delimiter is returned unchanged.
    static QString ExcludeRedundantPath(const QString &AFileName, int Depth);
    // The text before the first ':' into Host and the rest into Port.
    static void SplitIPAddress(QString &Host, QString &Port, const QString &Value);
    // Locale-aware comparison of Str with AStr (Str is upper-cased in place with
    // coCaseInsensitive). When they differ and coByChar is given: the number of characters
    // of Str that do not occur in AStr (0 when none), and with coRemoveInvalidChars those
    // characters are removed from Str.
    static int CompareStr(QString &Str, const QString &AStr, TCompareOptionSet CompareOptionSet);

    // --- Passwords ---------------------------------------------------------------------

    // The stored form of a password or pin code: the SHA-256 digest of the lower-cased text
    // in UTF-16LE, as 64 upper-case hexadecimal digits. A hash is returned unchanged.
    static QString MakePasswordHash(const QString &password);
    // True when the text is 64 hexadecimal digits.
    static bool IsPasswordHash(const QString &password);
    // Whether a typed password matches a stored one, either of them possibly a hash.
    static bool IsSamePassword(const QString &password1, const QString &password2);

    // --- Check digits and numbers with a structure ---------------------------------------

    // Appends the Luhn check digit (non-digits count as 0).
    static bool Modulus10(QString &IdentificationNumber);
    // Appends the modulus-11 check character ("-" for a check value of 10).
    static bool Modulus11(QString &IdentificationNumber);
    // Checks a 13-digit in-store EAN code and splits it into the prefix (digits 1-2), the
    // article number (3-8) and the quantity (9-12). ArtNo is 0 unless the code is valid; a
    // valid check digit over non-numeric parts raises EConvertError.
    static bool ModulusGtin13(const QString &Value, int &Prefix, int &ArtNo, int &Qty);
    // Checks a card number (blanks and hyphens ignored) against the card-prefix table, its
    // lengths and the Luhn test. MessageText is the card's name on success, else the reason.
    static bool ValidCreditCard(const QString &CardNumber, QString &MessageText);
    // True when both the length and the number of digits lie between AMin and AMax.
    static bool ValidEANNumber(const QString &AValue, int AMin, int AMax);
    // True when the text has at least AMinLength characters and at most AMaxLength digits,
    // or when the surplus leading digits are zeros (or ForceStripPrefixChars): then AValue
    // becomes its last AMaxLength digits.
    static bool ValidateEAN(QString &AValue, int AMinLength, int AMaxLength,
                            bool ForceStripPrefixChars);
    // The card-prefix table, searched in this order (the last matching entry decides).
    static const std::array<TCreditCardRecord, 30> &CreditCardPrefixes();

    // --- Other checks ------------------------------------------------------------------

    // One address or several separated by ';'; an empty text is valid.
    static bool ValidEmailAddress(const QString &aMailAddress);
    // The elements that are non-negative integers, joined again by Separator.
    static QString ValidNumberCSV(const QString &Value, QChar Separator);
    // True when every character is a digit 0 to 9 (also for "").
    static bool IsNumeric(const QString &AStr);
    // True when every character is in the set (also for "").
    static bool ValidateString(const QString &AStr, const TSysCharSet &AValidChars);
    // False when the name holds '"', '*', '/', ':', '<', '>', '?', '\' or '|'.
    static bool ValidFileName(const QString &AFileName);
    // A key-press filter: backspace, ',' and the digits pass; any other key becomes code 0.
    static void NumKeyCommaOnly(QChar &Key);

    // --- SQL and URL texts -------------------------------------------------------------

    // Doubles every '\''; unless AOnlyApostrophe, also wraps each of '%', '-', '[', ']', '_'
    // in brackets (a literal in a LIKE pattern).
    static QString EscapeString(const QString &AStr, bool AOnlyApostrophe);
    // "field LIKE 'value%'": the value trimmed, '*' read as '%' and '?' as '_', apostrophes
    // doubled; no '%' is appended when the value holds a wildcard ('%', '_', '[', ']').
    // With AReplaceSpaces the field is written "REPLACE(field, ' ', '')" and the blanks are
    // removed from the value.
    static QString FormatCriteria(const QString &AFieldName, const QString &AValue,
                                  bool AReplaceSpaces);
    // Encoded for a URL query: ASCII letters, digits and characters above 255 are kept, a
    // blank becomes '+', anything else "%XX".
    static QString ConvertParam(const QString &AParam);

    // --- Conversions from text ---------------------------------------------------------

    // A currency amount from typed-in text: currency symbols, blanks and thousand
    // separators are ignored; when the text holds both '.' and ',', the last of them is the
    // decimal separator. ADefault for an empty or unreadable text.
    static Currency ToCurrDef(const QString &AString, Currency ADefault);
    static Currency ToCurr(const QString &AString);
    // The floating value in the process-wide format; ADefault for "" or an unreadable text.
    static double ToFloatDef(const QString &AValue, double ADefault);
    // A date typed in short form ("5", "0503", "050322", "20220305", "05032022",
    // "05-03-2022" ...), completed from ASystemDate, formatted with ResultFormat (or the
    // short date format); "" when it is no date.
    static QString QualifyDate(TDateTime ASystemDate, const QString &ADate,
                               const QString &ResultFormat);
    // A time typed in short form ("9", "930", "0930", "09:30", "093015" ...) as "hh:nn"
    // with the process-wide time separator; "" when it is no time. The process-wide formats
    // are left as they are.
    static QString QualifyTime(const QString &ATime);
    // A four-digit year: 1000-9999 unchanged, 51-99 in the 1900s, 1-50 in the 2000s; ""
    // for anything else.
    static QString QualifyYear(const QString &AYear);
    // QualifyDate (today, no result format) of the text before the first blank and
    // QualifyTime of the rest, joined by a blank and trimmed.
    static QString QualifyDateTime(const QString &ADateTime);
    // The date and time of a typed or stored text; 0 for an empty text or no date.
    static TDateTime ToDateTime(const QString &ADate);
    // The time of day of a typed text; -1 for an empty text or no time.
    static TDateTime ToTime(const QString &ADate);
    // Splits "1.234,50 DKK" into the amount and the currency code; nothing changes for a
    // blank text.
    static void ExtractCurrencyNumberAndCurrencyCode(const QString &AStr, Currency &ACurrencyValue,
                                                     QString &ACurrencyCode);

    // --- Arrays, sets and variants -----------------------------------------------------

    // ABeginStr + element + AEndStr for each element, joined by ASeparatorStr.
    static QString ArrayToCSV(const QString &ASeparatorStr, const QString &ABeginStr,
                              const QString &AEndStr, const QStringList &AArray);
    // Splits at every character of ADelimiter, trims and quotes each element ('x', inner
    // apostrophes doubled) and joins them with ','.
    static QString StringCSVToAnsiQuoted(const QString &AStrCSV, const QString &ADelimiter);
    // The texts of a variant array's elements joined by ','; "" for anything else.
    static QString VarArrayToCSV(const Variant &AVariant);
    // ADefaultValue for Null, otherwise the variant's text.
    static QString VarToStrDef(const Variant &AVariant, const QString &ADefaultValue);
    // The numbers joined by ", ".
    static QString IntegerArrayToStr(const QList<int32_t> &AArray);
    // The numbers of a ','-separated text, each trimmed; a field that is no integer (an
    // empty one included) raises EConvertError; a final ',' adds nothing.
    static QList<int32_t> StrToIntegerArray(const QString &AStr);
    // The ordinal numbers of the members, ascending, joined by ','.
    template <class E>
    static QString SetToCSV(const Set<E> &ATypeSetParam)
    {
        return JoinOrdinals(Ordinals(ATypeSetParam), {});
    }
    // The names of the members, ascending, joined by ','. AValueNames holds the names of
    // the set type's values by ordinal (a value without a name is written as its ordinal).
    template <class E>
    static QString SetToNamedCSV(const QStringList &AValueNames, const Set<E> &ATypeSetParam)
    {
        return JoinOrdinals(Ordinals(ATypeSetParam), AValueNames);
    }
    // When FromPos (0-based) addresses the second last character: the code of the last
    // times 65536 plus the code of the one before (as a 32-bit value); otherwise 0.
    static int32_t Array2Int(QStringView A, int FromPos);
    // The characters from FromPos (0-based) to the end; "" outside the text.
    static QString Array2String(QStringView A, int FromPos);

    // --- Base64 ------------------------------------------------------------------------

    // The Base64 text (RFC 2045 alphabet, '=' padding, no line breaks) of the first ASize
    // bytes. Raises EMimeError when ASize lies outside the bytes.
    static QString MIMEEncode(const QByteArray &P, qsizetype ASize);
    // A new buffer, open and positioned at 0, with the decoded bytes. ADiscard is the number
    // of padding characters; the buffer ends with as many zero bytes, which the caller
    // drops. Characters outside the alphabet are skipped and an incomplete last group is
    // ignored. Raises EMimeError "Invalid Mime Code" when the second last character is '='
    // and the last is not.
    static std::unique_ptr<QBuffer> MIMEDeCode(const QString &ACode, int &ADiscard);

private:
    template <class E>
    static QList<int> Ordinals(const Set<E> &set)
    {
        QList<int> result;
        for (E value : set)
            result.append(static_cast<int>(value));
        return result;
    }
    static QString JoinOrdinals(const QList<int> &ordinals, const QStringList &names);
};
