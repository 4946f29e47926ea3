#pragma once

// A real embedded database with the customer tables and the tables the customer lookups,
// selections and maintenance calls read; each test writes its own rows.

#include "business/CustomerFX.h"

#include "platform/sql/StatementTrace.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

inline QStringList CustomerTestTables()
{
    return {QStringLiteral("Customer"),
            QStringLiteral("Countries"),
            QStringLiteral("MailAddresses"),
            QStringLiteral("Rooms"),
            QStringLiteral("CustomerXTABFollowUP"),
            QStringLiteral("LockedCustomers"),
            QStringLiteral("ReservationAddress"),
            QStringLiteral("ReservationAddressXTab"),
            QStringLiteral("Reservations"),
            QStringLiteral("CustomerAllotmentsXTab"),
            QStringLiteral("Attachment"),
            QStringLiteral("CustomerAttachmentXTab"),
            QStringLiteral("CustomerGeographic"),
            QStringLiteral("Personel"),
            QStringLiteral("Segments"),
            QStringLiteral("PointOfSales"),
            QStringLiteral("PurposeCodes"),
            QStringLiteral("GuestTypes")};
}

class CustomerFXTestFixture : public TestDatabaseFixture
{
protected:
    CustomerFXTestFixture() : TestDatabaseFixture(CustomerTestTables()) {}

    void Execute(const QString &ASql) const { m_database.Execute(ASql); }
    QStringList Column(const QString &ASql) const { return m_database.Column(ASql); }

    // A customer row of the type with the given further columns ("Col = value" pairs as the
    // column list and the values).
    void Customer(int32_t ANumber, TChosenType AType, const QString &AColumns = QString(),
                  const QString &AValues = QString()) const
    {
        Execute(QStringLiteral("INSERT INTO Customer (CustomerNumber, CustomerTypeNumber%1) VALUES (%2, %3%4)")
                    .arg(AColumns.isEmpty() ? QString() : QStringLiteral(", ") + AColumns)
                    .arg(ANumber)
                    .arg(static_cast<int>(AType))
                    .arg(AValues.isEmpty() ? QString() : QStringLiteral(", ") + AValues));
    }
    void Guest(int32_t ANumber, const QString &AFirstName, const QString &ALastName) const
    {
        Customer(ANumber, TChosenType::ctGuest, QStringLiteral("FIRSTNAME, LASTNAME"),
                 QStringLiteral("%1, '%2'").arg(Literal(AFirstName), ALastName));
    }
    void Company(int32_t ANumber, const QString &AName) const
    {
        Customer(ANumber, TChosenType::ctCompany, QStringLiteral("LASTNAME"), QStringLiteral("'%1'").arg(AName));
    }
    // A text literal, or NULL for a null string.
    static QString Literal(const QString &AText)
    {
        if (AText.isNull())
            return QStringLiteral("NULL");
        QString text = AText;
        text.replace(u'\'', QStringLiteral("''"));
        return u'\'' + text + u'\'';
    }

    static StatementTrace &Trace() { return TXState::GetDefaultState()->SQLConnection()->Trace(); }
    // The statements sent since the trace was cleared, each with "\n" between its lines,
    // without the transaction statements; AWithParams adds the line of the parameters.
    static QStringList Statements(bool AWithParams = false)
    {
        QStringList texts;
        for (const TraceEntry &entry : Trace().Entries()) {
            if (StatementTrace::IsTransactionStatement(entry.text))
                continue;
            QString text = entry.text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            while (text.endsWith(u'\n'))
                text.chop(1);
            if (AWithParams && !entry.parameters.isEmpty())
                text += u'\n' + entry.ToString().mid(entry.text.size()).trimmed();
            texts << text;
        }
        return texts;
    }
};
