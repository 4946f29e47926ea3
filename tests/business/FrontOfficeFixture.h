#pragma once

// A real embedded database with the tables of the front office's small business objects
// (terminals, projects with reservations, staff, cards and card kinds, cash boxes), a login
// state with a fixed user and a hotel settings service with a fixed hotel system date.

#include "business/HotelSetupTX.h"
#include "business/LoginState.h"

#include "framework/Context.h"

#include "platform/core/DateTime.h"

#include "support/TestDatabase.h"

#include <QDate>
#include <QTime>

#include <functional>

// The login: a fixed user while signed in; a critical read without login raises the login
// state's error (no sign-in dialog).
class TFixedLogin : public ILoginState
{
public:
    TLoginState LoginState() const override { return SignedIn ? TLoginState::lsLoggedIn : TLoginState::lsNotLoggedIn; }
    int32_t UserIDNumber() override
    {
        CheckCriticalRead(*this, {}, UserIDNumberDescription);
        return User;
    }

    bool SignedIn = true;
    int32_t User = 77;
};

// The hotel system date, fixed; SystemDateTime adds a fixed time of day of the server.
class TFixedHotelDate : public IHotelSetupService
{
public:
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { return QString(); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return Date; }
    TDateTime SystemDateTime() override { return TDateTime::FromQDateTime(QDate(2026, 5, 4), QTime(13, 14, 15)); }
    void SystemDateReload() override {}

    TDateTime Date = TDateTime::FromQDate(QDate(2026, 5, 4));
};

class FrontOfficeFixture : public TestDatabaseFixture
{
protected:
    FrontOfficeFixture()
        : TestDatabaseFixture({QStringLiteral("Terminals"), QStringLiteral("CashBoxTerminalXTab"), QStringLiteral("CashBox"),
                               QStringLiteral("CashBoxPersonelXTab"), QStringLiteral("ProjectCodes"),
                               QStringLiteral("ReservationMain"), QStringLiteral("Reservations"), QStringLiteral("Personel"),
                               QStringLiteral("Card"), QStringLiteral("CardType"), QStringLiteral("CardTypeXTab"),
                               QStringLiteral("PersonnelCardXTab"), QStringLiteral("LogOrvanta"),
                               QStringLiteral("IdentityFields"), QStringLiteral("Customer")})
    {
        SetLoginState(&m_login);
        THotelSetupTX::SetService(&m_hotelDate);
    }
    ~FrontOfficeFixture() override
    {
        THotelSetupTX::SetService(nullptr);
        SetLoginState(nullptr);
        if (AfterEach)
            AfterEach();
    }

    void Execute(const QString &ASql) const { m_database.Execute(ASql); }
    QStringList Column(const QString &ASql) const { return m_database.Column(ASql); }

    // The statements a state's connection sent since `from`, with their parameters.
    static QStringList SentSince(TXState AState, qsizetype from)
    {
        QStringList sent;
        const auto entries = AState->SQLConnection()->Trace().Entries();
        for (qsizetype i = from; i < entries.size(); ++i)
            sent << entries[i].ToString();
        return sent;
    }

    static QString MessageOf(const std::function<void()> &ACall)
    {
        try {
            ACall();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QStringLiteral("<no error>");
    }

    // Frees the shared instances a test made (they must not outlive its database).
    std::function<void()> AfterEach;

    TFixedLogin m_login;
    TFixedHotelDate m_hotelDate;
};
