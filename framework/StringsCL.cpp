/*
 * Works on string lists: trims, searches and joins them, fills them with choices and expands
 * number ranges. The code in the unnamed namespace does the shared work, and several TTStrings
 * methods are thin calls on it. Choices go in as a caption plus a number in the object slot, from
 * where GetIdByNameDef reads the number back. Number texts pass from ExpandNumbers through
 * GetNumbersStringList to GetNumbers. Nothing is kept between calls, and the methods that take a
 * list by pointer accept null.
 */
#include "framework/StringsCL.h"

#include "framework/EconomyTypes.h"
#include "framework/FolioTypes.h"
#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <utility>

namespace {

struct TOfferedFolioType
{
    TFolioType Type;
    const char *Caption;
};

const TOfferedFolioType OfferedFolioTypes[] = {
    {TFolioType::ftSales, "Sales"},
    {TFolioType::ftInvoice, "Invoice"},
    {TFolioType::ftRoom, "Room"},
    {TFolioType::ftTable, "Table"},
};

struct TOfferedPaymentType
{
    TPaymentType Type;
    const char *Caption;
};

// The list shows the rows in this order, which the header promises to be ordinal order, so a new
// type goes in at the place of its ordinal. A caption may differ from the enumerator's name:
// ptTips is offered as "Cash+".
const TOfferedPaymentType OfferedPaymentTypes[] = {
    {TPaymentType::ptLedger, "Ledger"},
    {TPaymentType::ptVoucher, "Voucher"},
    {TPaymentType::ptCash, "Cash"},
    {TPaymentType::ptCreditCard, "CreditCard"},
    {TPaymentType::ptTransfer, "Transfer"},
    {TPaymentType::ptCurrency, "Currency"},
    {TPaymentType::ptOther, "Other"},
    {TPaymentType::ptTips, "Cash+"},
    {TPaymentType::ptReceivedDeposit, "Received deposit"},
    {TPaymentType::ptGiftCertificateRedeem, "Gift Cert. Redeem"},
    {TPaymentType::ptChargeCard, "Orvanta Payment Card"},
    {TPaymentType::ptAccountReceivable, "Acc. Receivable"},
    {TPaymentType::ptNoCredit, "No credit"},
    {TPaymentType::ptBonus, "Bonus"},
};

// N is deduced from the table, so a row added there needs no count changed here. Emptying the list
// first makes a repeated call give the same items instead of doubling them.
template<typename Offered, size_t N>
void FillOffered(TStrings *AList, const Offered (&AOffered)[N])
{
    if (!AList)
        return;
    AList->Clear();
    for (const Offered &item : AOffered)
        AList->AddObject(QString::fromUtf8(item.Caption), IntegerToObject(static_cast<int>(item.Type)));
}

template<typename Trimmer>
void TrimItems(TStrings *S, Trimmer ATrim)
{
    if (!S)
        return;
    for (int i = 0; i < S->Count(); ++i)
        S->SetStrings(i, ATrim(S->Strings(i)));
}

// The parameters of this process after the program's name.
QStringList ProcessArguments()
{
    // Qt can give the arguments only while an application object exists. Without one they are read
    // from the process's own command line, where Linux ends each with a zero byte.
    if (QCoreApplication::instance())
        return QCoreApplication::arguments().mid(1);
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    // A command line "prog", "/a" splits into "prog", "/a" and an empty piece. Only that last
    // piece is removed, so a truly empty final argument is kept.
    for (const QByteArray &argument : cmdline.readAll().split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast(); // after the final terminator
    return arguments.mid(1);
}

// Expands into AList; false when the text cannot be expanded.
bool ExpandNumbers(const QString &AStr, QChar ADelimiter, QChar AContDelimiter, TStringList &AList)
{
    // Checked before anything is added, so one letter or tab drops the whole text, not just its
    // token.
    const bool acceptable = std::all_of(AStr.begin(), AStr.end(), [&](QChar c) {
        return c == u' ' || (c >= u'0' && c <= u'9') || c == ADelimiter || c == AContDelimiter;
    });
    if (!acceptable)
        return true; // an empty list
    QString rest = AStr;
    for (QString token = TString::ResolveNextToken(rest, ADelimiter); !token.isEmpty();
         token = TString::ResolveNextToken(rest, ADelimiter)) {
        // Without a range the whole token goes in as text, so "007" keeps its zeros, while the
        // numbers of a range are written afresh from integers.
        QString remainder = token;
        const qsizetype cont = token.indexOf(AContDelimiter);
        if (cont >= 0) {
            const QString startText = token.left(cont);
            remainder = token.mid(cont + 1);
            const QString endText = TString::ResolveNextToken(remainder, AContDelimiter);
            int start = 0;
            int end = 0;
            if (TryStrToInt(startText, start) && TryStrToInt(endText, end) && end >= start) {
                // Counted in 64 bits, because "0-2147483647" asks for one number more than an int
                // holds. With 99998 items already listed, "1-3" needs 3 places and finds 2, so it
                // fails before adding any.
                if (qint64(end) - start + 1 > TTStrings::MaxNumbers - AList.Count())
                    return false;
                // A 64-bit counter can pass the largest int, so the loop also ends when the range
                // reaches it.
                for (qint64 n = start; n <= end; ++n)
                    AList.Add(QString::number(n));
            }
        }
        if (!remainder.isEmpty()) {
            if (AList.Count() >= TTStrings::MaxNumbers)
                return false;
            AList.Add(remainder);
        }
    }
    TTStrings::Trim(&AList);
    return true;
}

} // namespace

QString TTStrings::ToCSV(const TStrings &AStrings, const QString &ASeparator, const QString &APrefix,
                         const QString &ASuffix)
{
    if (AStrings.Count() == 0)
        return QString();
    // Prefix and suffix go once round the whole text: "a" and "b" with "(" and ")" give "(a,b)".
    // Items are not quoted.
    return APrefix + AStrings.ToStringList().join(ASeparator) + ASuffix;
}

void TTStrings::Trim(TStrings *S)
{
    // The leading :: is needed, since a plain Trim would name this class's own method, which takes
    // a list.
    TrimItems(S, [](const QString &s) { return ::Trim(s); });
}

void TTStrings::TrimLeft(TStrings *S)
{
    TrimItems(S, [](const QString &s) { return ::TrimLeft(s); });
}

void TTStrings::TrimRight(TStrings *S)
{
    TrimItems(S, [](const QString &s) { return ::TrimRight(s); });
}

bool TTStrings::StrInStr(const QString &AStr, const QString &AStrComp)
{
    // Qt finds an empty text in every string, hence the separate test.
    return !AStr.isEmpty() && AStrComp.contains(AStr, Qt::CaseSensitive);
}

bool TTStrings::StrInStringList(const QString &AStr, const TStrings *AStringList)
{
    if (!AStringList)
        return false;
    for (int i = 0; i < AStringList->Count(); ++i)
        if (StrInStr(AStr, AStringList->Strings(i)))
            return true;
    return false;
}

QString TTStrings::StripLine(const QString &Value, int LineCount, bool DirectionFwd)
{
    TStringList lines;
    lines.SetText(Value);
    if (lines.Count() > LineCount) {
        const int count = DirectionFwd ? LineCount : LineCount + 1;
        // Going forward, index 0 is deleted each time because the remaining lines move up.
        for (int i = 0; i < count && lines.Count() > 0; ++i)
            lines.Delete(DirectionFwd ? 0 : lines.Count() - 1);
    }
    QString result;
    for (int i = 0; i < lines.Count(); ++i)
        result += lines.Strings(i) + QStringLiteral("\r\n");
    return result;
}

void TTStrings::AddFolioType(TStrings *Value)
{
    FillOffered(Value, OfferedFolioTypes);
}

void TTStrings::AddPaymentType(TStrings *Value)
{
    FillOffered(Value, OfferedPaymentTypes);
}

bool TTStrings::ExtractAppParms(TStrings *AParam)
{
    return ExtractAppParms(AParam, ProcessArguments());
}

bool TTStrings::ExtractAppParms(TStrings *AParam, const QStringList &AArguments)
{
    if (!AParam)
        return false;
    bool added = false;
    for (const QString &argument : AArguments) {
        if (argument.startsWith(u'/')) {
            // A lone "/" adds an empty string and still counts as added. Items already in AParam
            // stay.
            AParam->Add(argument.mid(1));
            added = true;
        }
    }
    return added;
}

void TTStrings::FreeObjects(TStrings *AStrings)
{
    if (!AStrings)
        return;
    for (int i = 0; i < AStrings->Count(); ++i) {
        // Only for lists whose slots own objects, each in a single slot; lists whose items carry
        // numbers must not come here. Clearing the slot makes a second call harmless.
        delete AStrings->Objects(i);
        AStrings->SetObjects(i, nullptr);
    }
}

int TTStrings::GetIdByNameDef(const TStrings *S, const QString &AStr, int Default)
{
    const int index = S ? S->IndexOf(AStr) : -1;
    return index >= 0 ? ObjectToInteger(S->Objects(index)) : Default;
}

QString TTStrings::GetNumbers(const QString &AStr, QChar ADelimiter, QChar AContDelimiter)
{
    const std::unique_ptr<TStringList> list = GetNumbersStringList(AStr, ADelimiter, AContDelimiter);
    return list ? list->CommaText() : QString();
}

std::unique_ptr<TStringList> TTStrings::GetNumbersStringList(const QString &AStr, QChar ADelimiter,
                                                             QChar AContDelimiter)
{
    auto list = std::make_unique<TStringList>();
    try {
        // A failed expansion can leave the list partly filled, so it is dropped, not returned.
        if (!ExpandNumbers(AStr, ADelimiter, AContDelimiter, *list))
            return nullptr;
    } catch (const Exception &) {
        return nullptr;
    }
    return list;
}
