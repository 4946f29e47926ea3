#include "services/CreditCard.h"
#include "services/CreditCardDLL.h"

#include "DeviceDoubles.h"
#include "RecordingLog.h"
#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"

#include "platform/core/DateTime.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int32_t Hotel = 7;
constexpr int32_t User = 3;
constexpr uintptr_t MainWindow = 20816;
const QString CardNumber = QStringLiteral("4111111111111111");

// The payment wrapper over the payment-terminal double, with the interface setting on for
// hotel 7, a card reader that starts enabled and a main window.
class CreditCardDLLTest : public ::testing::Test
{
protected:
    CreditCardDLLTest() : card(QStringLiteral("libOrvantaCardTerminal.so"))
    {
        settings.Set(TSetting::hsCreditCardInterFace, Hotel, QStringLiteral("1"));
        TCreditCardDLLHooks hooks;
        hooks.CardReaderEnabled = [this] { return readerEnabled; };
        hooks.SetCardReaderEnabled = [this](bool AValue, const QString &ASource) {
            readerEnabled = AValue;
            switches << QStringLiteral("%1 %2 after %3 calls")
                            .arg(AValue ? QStringLiteral("on") : QStringLiteral("off"), ASource)
                            .arg(card.Calls().size());
        };
        hooks.MainWindowHandle = [this] { return mainWindow; };
        TCreditCardDLL::SetHooks(hooks);
        TCreditCardDLL::Reset();
        log.Lines.clear();
    }
    ~CreditCardDLLTest() override
    {
        TCreditCardDLL::FreeInstance();
        TCreditCardDLL::SetHooks({});
        TCreditCardDLL::Reset();
        // No entry of the process log holds a full card number.
        for (const QString &line : log.Lines)
            for (const char *number : {"4111111111111111", DeviceDouble::CardNumberCustCopy,
                                       DeviceDouble::CardNumberHotCopy, "5105105105105100"})
                EXPECT_FALSE(line.contains(QLatin1StringView(number))) << line.toStdString();
    }

    QStringList CallsAfterSystemCheck() const { return card.Calls().mid(1); }

    TRecordingLog log;
    TDeviceSettings settings;
    TDeviceDouble card;
    bool readerEnabled = true;
    QStringList switches;
    uintptr_t mainWindow = MainWindow;
};

TEST_F(CreditCardDLLTest, ReservationIdentifiersAndCustomerText)
{
    TCreditCardError error = TCreditCardError::cceNone;
    card.SetValue("ErrorType", 2);
    EXPECT_TRUE(TCreditCardDLL::CancelCreditCard(error, 123, -1, 55, 9, Hotel, User));
    EXPECT_EQ(error, TCreditCardError::cceRecNotFound);
    EXPECT_TRUE(TCreditCardDLL::CheckInCreditCard(123, -1, 55, Currency::FromUnits(125000), 77, 88, Hotel, User));
    EXPECT_TRUE(TCreditCardDLL::CancelUnusedCreditCards(123, 4, Hotel, User));
    EXPECT_TRUE(TCreditCardDLL::VerifyCreditCard(123, -1, 55, 77, 88, Hotel, User));
    EXPECT_EQ(card.Calls(), (QStringList{
                                QStringLiteral("CreditCardSystemPresent(20816|0|0|0|7|1)"),
                                QStringLiteral("CancelCardTID(20816|F123|55|9|0|7|3|0)"),
                                QStringLiteral("CheckInCard(77|123/-1|55|125000|7|3|88)"),
                                QStringLiteral("CancelUnusedCards(20816|123/4|7|3|0)"),
                                QStringLiteral("ValidateCard(77|123/-1|55|0|7|3|88)"),
                            }));
}

TEST_F(CreditCardDLLTest, AddCardToReservationPassesTwoDigitYearAndMonthAndLogsTheMaskedNumber)
{
    for (int year : {2027, 2127}) {
        card.Reset();
        EXPECT_EQ(TCreditCardDLL::AddCardToReservation(5, 123, 2, QStringLiteral("4111 1111-1111 1111"),
                                                       EncodeDate(year, 3, 31), Hotel, User),
                  TAddCardError::aceNone);
        EXPECT_EQ(card.LastCall(), QStringLiteral("AddXternalCardData(5|123/2|4111111111111111|27|03|7|3)")) << year;
    }
    EXPECT_TRUE(log.Lines.join(u'\n').contains(QStringLiteral("411111XXXXXX1111")));
}

TEST_F(CreditCardDLLTest, AddCardToReservationAnswers)
{
    const struct
    {
        int64_t answer;
        TAddCardError result;
    } cases[] = {
        {1, TAddCardError::aceNone},
        {0, TAddCardError::aceCheckSumError},
        {-1, TAddCardError::aceProcessingErrorSeeLog},
        {-2, TAddCardError::aceUniqueIDAlreadyUsed},
        {-3, TAddCardError::aceCCSystemDoesNotExist},
        {-4, TAddCardError::aceCardTypeNotsupported},
        {7, TAddCardError::aceUnknown},
    };
    for (const auto &c : cases) {
        card.SetResult("AddXternalCardData", c.answer);
        EXPECT_EQ(TCreditCardDLL::AddCardToReservation(0, 1, 1, CardNumber, EncodeDate(2027, 3, 31), Hotel, User),
                  c.result)
            << c.answer;
    }
}

TEST_F(CreditCardDLLTest, CheckoutIdFailsOnlyWhenTheLibraryAnswersTwo)
{
    for (int64_t answer : {0, 1, 2, 3, 255}) {
        card.SetResult("CheckOutCardWithFinalBillReturnedTID", answer);
        card.SetValue("FeeAmount", 25000);
        TCreditCardError error = TCreditCardError::cceNone;
        Currency fee = Currency::FromUnits(1);
        TBillCardInfo info{};
        EXPECT_EQ(TCreditCardDLL::CheckoutId(error, 123, 2, 55, Currency::FromUnits(10000), fee, 9, info, Hotel, User),
                  answer != 2)
            << answer;
        EXPECT_EQ(fee, Currency::FromUnits(25000));
    }
    EXPECT_EQ(card.LastCall(), QStringLiteral("CheckOutCardWithFinalBillReturnedTID(20816|123/2|55|10000|0|9|1|0|7|3|0)"));
}

TEST_F(CreditCardDLLTest, ChargeCreditCardTakesTheTransactionNumberOnlyOnSuccess)
{
    card.SetText("TransactionNumber", "T-4711");
    TBillCardInfo info{};
    QString transaction = QStringLiteral("before");
    card.SetResult("ChargeCard", 0);
    EXPECT_FALSE(TCreditCardDLL::ChargeCreditCard(123, -1, 55, Currency::FromUnits(995000), transaction, info, true,
                                                  Hotel, User));
    EXPECT_EQ(transaction, QStringLiteral("before"));
    card.SetResult("ChargeCard", 1);
    EXPECT_TRUE(TCreditCardDLL::ChargeCreditCard(123, -1, 55, Currency::FromUnits(995000), transaction, info, true,
                                                 Hotel, User));
    EXPECT_EQ(transaction, QStringLiteral("T-4711"));
    EXPECT_EQ(card.LastCall(), QStringLiteral("ChargeCard(20816|F123|55|995000|255|1|7|3|0)"));

    // The record the library wrote, field by field.
    EXPECT_EQ(DeviceText::Get(info.InstallNumber), QLatin1StringView(DeviceDouble::InstallNumber));
    EXPECT_EQ(DeviceText::Get(info.Card_Number_CustCopy), QLatin1StringView(DeviceDouble::CardNumberCustCopy));
    EXPECT_EQ(DeviceText::Get(info.Card_Number_HotCopy), QLatin1StringView(DeviceDouble::CardNumberHotCopy));
    EXPECT_EQ(DeviceText::Get(info.CardTypeText), QLatin1StringView(DeviceDouble::CardTypeText));
    EXPECT_EQ(DeviceText::Get(info.CardTypeNo), QLatin1StringView(DeviceDouble::CardTypeNo));
    EXPECT_EQ(DeviceText::Get(info.ExpiryDate), QLatin1StringView(DeviceDouble::ExpiryDate));
    EXPECT_EQ(info.ContoCredit, DeviceDouble::ContoCredit);
    EXPECT_EQ(DeviceText::Get(info.ContoCreditText), QLatin1StringView(DeviceDouble::ContoCreditText));
    EXPECT_EQ(DeviceText::Get(info.ResearchNumber), QLatin1StringView(DeviceDouble::ResearchNumber));
    EXPECT_EQ(info.PinOrSign, DeviceDouble::PinOrSign);
    EXPECT_EQ(DeviceText::Get(info.AuthorizationCode), QLatin1StringView(DeviceDouble::AuthorizationCode));
    EXPECT_EQ(DeviceText::Get(info.AuthorizationStatus), QLatin1StringView(DeviceDouble::AuthorizationStatus));
    EXPECT_EQ(info.ConsumedAmount, DeviceDouble::ConsumedAmount);
    EXPECT_EQ(info.CashBackAmount, DeviceDouble::CashBackAmount);
    EXPECT_EQ(DeviceText::Get(info.PText), QLatin1StringView(DeviceDouble::PText));
    EXPECT_STREQ(info.PreformattedBill_CustCopy, DeviceDouble::BillCustCopy);
    EXPECT_STREQ(info.PreformattedBill_HotCopy, DeviceDouble::BillHotCopy);
    // The card numbers of the record reach the log masked.
    EXPECT_TRUE(log.Lines.last().contains(QStringLiteral("411111XXXXXX1111;550000XXXXXX0004"))) << log.Lines.last().toStdString();
}

TEST_F(CreditCardDLLTest, ChargeCreditCardTIdPassesAndTakesBackTheAmounts)
{
    card.SetValue("Amount", 880000);
    card.SetValue("FeeAmount", 12000);
    Currency amount = Currency::FromUnits(900000);
    Currency fee = Currency::FromUnits(0);
    TBillCardInfo info{};
    EXPECT_TRUE(TCreditCardDLL::ChargeCreditCardTId(123, 2, 55, amount, 9, fee, info, false, Hotel, User));
    EXPECT_EQ(card.LastCall(), QStringLiteral("ChargeCardTID(20816|123/2|55|900000|255|9|0|0|7|3|0)"));
    EXPECT_EQ(amount, Currency::FromUnits(880000));
    EXPECT_EQ(fee, Currency::FromUnits(12000));
}

TEST_F(CreditCardDLLTest, TextsAreCutAndCharactersOutsideTheCodePageBecomeQuestionMarks)
{
    TCreditCardError error = TCreditCardError::cceNone;
    const QString longText = QString(300, u'9');
    EXPECT_TRUE(TCreditCardDLL::CheckOut(error, 1, 1, 1, Currency(), Currency(), longText, Hotel, User));
    EXPECT_EQ(card.LastCall(), QStringLiteral("CheckOutCard(20816|1/1|1|0|0|") + QString(255, u'9') +
                                   QStringLiteral("|0|7|3|0)"));
    EXPECT_TRUE(TCreditCardDLL::CheckOut(error, 1, 1, 1, Currency(), Currency(), QStringLiteral("T\u20ac\u00e9\u03a9"),
                                         Hotel, User));
    EXPECT_EQ(card.LastCall(), QStringLiteral("CheckOutCard(20816|1/1|1|0|0|T\u20ac\u00e9?|0|7|3|0)"));
}

TEST_F(CreditCardDLLTest, HeapsTerminalsAndPrinting)
{
    EXPECT_TRUE(TCreditCardDLL::OpenHeap(11, Hotel, User));
    EXPECT_TRUE(TCreditCardDLL::CloseHeap(11, Hotel, User));
    EXPECT_TRUE(TCreditCardDLL::FlushAllTerminals(Hotel, User));
    EXPECT_TRUE(TCreditCardDLL::SelectWifiTerm(Hotel, User));
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("bill.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 bill");
    file.close();
    EXPECT_TRUE(TCreditCardDLL::PrintPDFOnWiFiTerm(pdf, Hotel));
    EXPECT_EQ(CallsAfterSystemCheck(), (QStringList{
                                           QStringLiteral("OpenCurrentHeap(11|7|3)"),
                                           QStringLiteral("CloseCurrentHeap(11|7|3|0)"),
                                           QStringLiteral("RetrieveAllTerminalLogsAndReports(20816|7|3|0)"),
                                           QStringLiteral("SelectWiFiTerm(0|7|3)"),
                                           QStringLiteral("PrintThisPDFStreamOnWiFiTerm(0|%PDF-1.4 bill|13|7|1)"),
                                       }));
    // A file that cannot be read fails without a library call.
    EXPECT_FALSE(TCreditCardDLL::PrintPDFOnWiFiTerm(folder.filePath(QStringLiteral("none.pdf")), Hotel));
    EXPECT_EQ(card.Calls().size(), 6);
}

TEST_F(CreditCardDLLTest, SystemExists)
{
    const struct
    {
        const char *name;
        int64_t answer;
        int64_t terminalBased;
        int64_t terminalAttached;
        bool result;
        bool active;
        bool terminal;
    } cases[] = {
        {"not terminal based, present", 1, 0, 0, true, true, false},
        {"not terminal based, absent", 0, 0, 0, true, false, false},
        {"terminal based, attached", 0, 1, 1, true, true, true},
        {"terminal based, not attached", 1, 1, 0, false, false, true},
    };
    for (const auto &c : cases) {
        TCreditCardDLL::Reset();
        card.Reset();
        card.SetResult("CreditCardSystemPresent", c.answer);
        card.SetValue("TerminalBased", c.terminalBased);
        card.SetValue("TerminalAttached", c.terminalAttached);
        EXPECT_EQ(TCreditCardDLL::SystemExists(Hotel), c.result) << c.name;
        EXPECT_EQ(TCreditCardDLL::Active(Hotel), c.result && c.active) << c.name;
        EXPECT_EQ(TCreditCardDLL::TerminalBased(), c.terminal) << c.name;
        EXPECT_EQ(TCreditCardDLL::Connected(), c.terminalAttached != 0) << c.name;
        // Later checks ask the library no more.
        EXPECT_EQ(TCreditCardDLL::SystemExists(Hotel), c.result) << c.name;
        EXPECT_EQ(TCreditCardDLL::SystemExists(0), c.result) << c.name;
        EXPECT_EQ(card.Calls().size(), 1) << c.name;
    }
    EXPECT_TRUE(log.Lines.contains(QStringLiteral(
        "TCreditCardDLL.SystemExists Result;IsTerminalBased;TerminalAttached;IActive;HCN;hApp;hPrint="
        "True;True;False;True;7;20816;0")))
        << log.Lines.join(u'\n').toStdString();
}

TEST_F(CreditCardDLLTest, ActiveIsPresentAndActive)
{
    card.SetValue("TerminalBased", 1);
    card.SetValue("TerminalAttached", 1);
    EXPECT_TRUE(TCreditCardDLL::Active(Hotel));
    // A hotel without the interface makes the system inactive.
    settings.Set(TSetting::hsCreditCardInterFace, 8, QStringLiteral("0"));
    EXPECT_FALSE(TCreditCardDLL::Active(8));
    // Active takes the terminal's state again, so the hotel with the interface is active.
    EXPECT_TRUE(TCreditCardDLL::SystemExists(Hotel));
    EXPECT_TRUE(TCreditCardDLL::Active(Hotel));
    EXPECT_EQ(card.Calls().size(), 1);
}

TEST_F(CreditCardDLLTest, ActiveLogsWhenTheTerminalGoes)
{
    card.SetValue("TerminalBased", 1);
    card.SetValue("TerminalAttached", 1);
    EXPECT_TRUE(TCreditCardDLL::Active(Hotel));
    EXPECT_TRUE(TCreditCardDLL::Connected());
    // The library writes the terminal's going through the address it kept.
    ASSERT_TRUE(card.WriteTerminalAttached(0));
    EXPECT_FALSE(TCreditCardDLL::Connected());
    log.Lines.clear();
    EXPECT_FALSE(TCreditCardDLL::Active(Hotel));
    EXPECT_TRUE(log.Lines.contains(QStringLiteral("TCreditCardDLL.Active TerminalBased;TerminalAttached=True;False")))
        << log.Lines.join(u'\n').toStdString();
    // Only the change is logged. The terminal's return makes the system active again from the
    // next check on: the check inside Active still answers the earlier state.
    log.Lines.clear();
    EXPECT_FALSE(TCreditCardDLL::Active(Hotel));
    ASSERT_TRUE(card.WriteTerminalAttached(1));
    EXPECT_FALSE(TCreditCardDLL::Active(Hotel));
    EXPECT_TRUE(TCreditCardDLL::Active(Hotel));
    EXPECT_FALSE(log.Lines.join(u'\n').contains(QStringLiteral("TCreditCardDLL.Active ")));
    EXPECT_EQ(card.Calls().size(), 1);
}

TEST_F(CreditCardDLLTest, ResetForgetsTheSystemCheck)
{
    EXPECT_TRUE(TCreditCardDLL::SystemExists(Hotel));
    TCreditCardDLL::Reset();
    EXPECT_EQ(log.Lines.last(), QStringLiteral("TCreditCardDLL.Reset "));
    EXPECT_FALSE(TCreditCardDLL::TerminalBased());
    EXPECT_FALSE(TCreditCardDLL::Connected());
    // The current hotel is forgotten too: without a number nothing is enabled.
    EXPECT_FALSE(TCreditCardDLL::SystemExists(0));
    EXPECT_TRUE(TCreditCardDLL::SystemExists(Hotel));
    EXPECT_EQ(card.Calls().size(), 2) << "asked again after Reset";
}

TEST_F(CreditCardDLLTest, IsEnabledPerHotel)
{
    settings.Set(TSetting::hsCreditCardInterFace, 8, QStringLiteral("0"));
    settings.Set(TSetting::hsCreditCardInterFace, 9, QStringLiteral("2"));
    EXPECT_TRUE(TCreditCardDLL::IsEnabled(Hotel));
    EXPECT_FALSE(TCreditCardDLL::IsEnabled(8));
    EXPECT_TRUE(TCreditCardDLL::IsEnabled(9));
    EXPECT_FALSE(TCreditCardDLL::IsEnabled(10)) << "unset";
    EXPECT_EQ(TCreditCardDLL::Instance(), nullptr) << "nothing loaded";
}

TEST_F(CreditCardDLLTest, WithoutAPaymentSystemEveryOperationAnswersTrueWithoutCalling)
{
    const int32_t noInterface = 8;
    settings.Set(TSetting::hsCreditCardInterFace, noInterface, QStringLiteral("0"));
    TBillCardInfo info{};
    QString transaction;
    EXPECT_TRUE(TCreditCardDLL::ChargeCreditCard(1, 1, 1, Currency::FromUnits(10000), transaction, info, false,
                                                 noInterface, User));
    EXPECT_TRUE(TCreditCardDLL::OpenHeap(0, noInterface, User));
    EXPECT_EQ(TCreditCardDLL::AddCardToReservation(0, 1, 1, CardNumber, EncodeDate(2027, 3, 31), noInterface, User),
              TAddCardError::aceUnknown);
    EXPECT_FALSE(TCreditCardDLL::Active(noInterface));
    EXPECT_EQ(TCreditCardDLL::Instance(), nullptr);
    EXPECT_TRUE(card.Calls().isEmpty());
    EXPECT_TRUE(switches.isEmpty()) << "the card reader is left alone";
}

TEST_F(CreditCardDLLTest, WithoutTheLibraryFileNothingIsLoaded)
{
    TLibraryMovedAside aside(QStringLiteral("libOrvantaCardTerminal.so"));
    EXPECT_FALSE(TCreditCardDLL::IsEnabled(Hotel));
    TBillCardInfo info{};
    QString transaction;
    EXPECT_TRUE(TCreditCardDLL::ChargeCreditCard(1, 1, 1, Currency::FromUnits(10000), transaction, info, false, Hotel,
                                                 User));
    EXPECT_EQ(TCreditCardDLL::Instance(), nullptr);
    EXPECT_TRUE(card.Calls().isEmpty());
}

TEST_F(CreditCardDLLTest, AnExceptionInsideTheLibraryAnswersFalseAndIsLogged)
{
    ASSERT_TRUE(TCreditCardDLL::SystemExists(Hotel));
    for (const char *entry : {"ChargeCardTID", "CheckOutCard", "CancelCardTID", "AddXternalCardData", "CheckInCard"})
        card.Raise(entry);
    TBillCardInfo info{};
    Currency amount = Currency::FromUnits(10000);
    Currency fee;
    TCreditCardError error = TCreditCardError::cceNone;
    EXPECT_FALSE(TCreditCardDLL::ChargeCreditCardTId(1, 1, 1, amount, 0, fee, info, false, Hotel, User));
    EXPECT_FALSE(TCreditCardDLL::CheckOut(error, 1, 1, 1, Currency(), Currency(), QString(), Hotel, User));
    EXPECT_FALSE(TCreditCardDLL::CancelCreditCard(error, 1, 1, 1, 0, Hotel, User));
    EXPECT_FALSE(TCreditCardDLL::CheckInCreditCard(1, 1, 1, Currency(), 0, 0, Hotel, User));
    EXPECT_EQ(TCreditCardDLL::AddCardToReservation(0, 1, 1, CardNumber, EncodeDate(2027, 3, 31), Hotel, User),
              TAddCardError::aceUnknown);
    EXPECT_TRUE(log.Lines.contains(QStringLiteral(
        "TCreditCardDLL.ChargeCreditCardTId Dll Method Error ChargeCardTID failed in the device")))
        << log.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(readerEnabled) << "the card reader is back on";
}

TEST_F(CreditCardDLLTest, TheCardReaderIsOffDuringTheCallAndBackToItsEarlierState)
{
    ASSERT_TRUE(TCreditCardDLL::SystemExists(Hotel));
    for (bool before : {true, false}) {
        readerEnabled = before;
        switches.clear();
        EXPECT_TRUE(TCreditCardDLL::OpenHeap(0, Hotel, User));
        const int calls = static_cast<int>(card.Calls().size());
        EXPECT_EQ(switches, (QStringList{
                                QStringLiteral("off TCreditCardDLL.BeforeCall after %1 calls").arg(calls - 1),
                                QStringLiteral("%1 TCreditCardDLL.AfterCall after %2 calls")
                                    .arg(before ? QStringLiteral("on") : QStringLiteral("off"))
                                    .arg(calls),
                            }));
        EXPECT_EQ(readerEnabled, before);
    }
}

TEST_F(CreditCardDLLTest, WindowHandles)
{
    // Without a main window hApp is 0; it is taken at the first system check only.
    mainWindow = 0;
    EXPECT_TRUE(TCreditCardDLL::FlushAllTerminals(Hotel, User));
    EXPECT_EQ(card.LastCall(), QStringLiteral("RetrieveAllTerminalLogsAndReports(0|7|3|0)"));
    TCreditCardDLL::Reset();
    mainWindow = 99;
    EXPECT_TRUE(TCreditCardDLL::FlushAllTerminals(Hotel, User));
    EXPECT_EQ(card.LastCall(), QStringLiteral("RetrieveAllTerminalLogsAndReports(99|7|3|0)"));
    mainWindow = 100;
    TCreditCardDLL::Reset();
    EXPECT_TRUE(TCreditCardDLL::FlushAllTerminals(Hotel, User));
    EXPECT_EQ(card.LastCall(), QStringLiteral("RetrieveAllTerminalLogsAndReports(99|7|3|0)")) << "kept once set";
}

} // namespace

namespace {

TEST_F(CreditCardDLLTest, TheUnitResetsAtStartAndFreesTheLibraryAtShutdown)
{
    card.SetValue("TerminalBased", 1);
    ASSERT_FALSE(TCreditCardDLL::SystemExists(Hotel));
    ASSERT_NE(TCreditCardDLL::Instance(), nullptr);
    EXPECT_TRUE(TCreditCardDLL::Instance()->IsLoaded());
    CreditCardDLL::TUnitController::Finalization();
    EXPECT_EQ(TCreditCardDLL::Instance(), nullptr);
    CreditCardDLL::TUnitController::Initialization();
    EXPECT_EQ(log.Lines.last(), QStringLiteral("TCreditCardDLL.Reset "));
    EXPECT_FALSE(TCreditCardDLL::TerminalBased());
}

} // namespace
