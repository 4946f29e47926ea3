#pragma once

#include <cstdint>

// The payment kinds of the economy part of the suite. The ordinals are stored in the
// database (Transactions.Payment; 0 for a sale line).
enum class TPaymentType : uint8_t
{
    ptNotDefined,
    ptLedger,
    ptVoucher,
    ptCash,
    ptCreditCard,
    ptTransfer,
    ptCurrency,
    ptOther,
    ptSMS,
    ptTips,
    ptCheckInDeposit,
    ptWantedDeposit,
    ptReceivedDeposit,
    ptExpenses,
    ptCreditor,
    ptGiftCertificateRedeem,
    ptGiftCertificateCancel,
    ptGiftCertificateIssue,
    ptChargeCard,
    ptAccountReceivable,
    ptNoCredit,
    ptBonus,
};
