#pragma once

// Counted test objects for the launcher's interfaces: a base that counts references like the
// original's interfaced object, a recording application hub, the model, login view and menu
// as the other modules see them, and the model as the information threads see it.

#include "Kestrane/Units/qzKestraneModule.h"
#include "platform/core/StringList.h"
#include "platform/core/Thread.h"

#include <QImage>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Counts references; destroys itself at 0 once a reference was taken.
class FakeCounted : public virtual IInterface
{
public:
    int _AddRef() override { return ++refCount; }
    int _Release() override
    {
        const int count = --refCount;
        if (count == 0)
            delete this;
        return count;
    }

protected:
    virtual ~FakeCounted() = default;
    std::atomic<int> refCount{0};
};

// The hub: keeps its subscribers, sends event 1 to one that leaves, and records its calls.
class FakeApplication : public FakeCounted, public IKestraneApplication
{
public:
    void Subscribe(IKestraneApplicationNotification *ASubscriber) override
    {
        calls << QStringLiteral("Subscribe");
        subscribers.Subscribe(ASubscriber);
    }
    void Unsubscribe(IKestraneApplicationNotification *ASubscriber) override
    {
        calls << QStringLiteral("Unsubscribe");
        const IntfPtr<IKestraneApplicationNotification> leaving(ASubscriber);
        subscribers.Unsubscribe(ASubscriber);
        leaving->OnApplicationEvent(this, kaeUnsubscribed);
    }
    void Activate() override {}
    void Deactivate() override {}
    void Terminate() override { calls << QStringLiteral("Terminate"); }
    void Reconnect() override {}
    void GetLogin(IntfPtr<IKestraneViewLogin> &ALogin) override { ALogin = login; }
    void GetModel(IntfPtr<IKestraneModel> &AModel) override { AModel = model; }
    void GetMenu(IntfPtr<IKestraneViewMenu> &AMenu) override { AMenu = menu; }
    void GetWorkArea(bool, TRect &ARect) override { ARect = TRect{}; }
    TCommonGUIModule *GetCommonGUIModule() override { return nullptr; }

    // Sends AEvent to every subscriber, as the hub does.
    void Send(uint8_t AEvent)
    {
        KestraneNotify(subscribers, [&](IKestraneApplicationNotification *s) { s->OnApplicationEvent(this, AEvent); });
    }

    TKestraneSubscribers<IKestraneApplicationNotification> subscribers;
    IntfPtr<IKestraneViewLogin> login;
    IntfPtr<IKestraneModel> model;
    IntfPtr<IKestraneViewMenu> menu;
    QStringList calls;
};

// Writes a double's calls to its own list; tests that check the order of calls across several
// doubles point them at one log.
class FakeCallLog
{
public:
    QStringList calls;
    QStringList *log = &calls;

protected:
    void Record(const QString &ACall) { *log << ACall; }
};

// The model: keys, names and flags are plain fields the setters change; the setters and the
// commands are recorded.
class FakeModel : public FakeCounted, public FakeCallLog, public IKestraneModel
{
public:
    bool IsOwned() override { return false; }
    void Initialize(IKestraneApplication *) override {}
    void Finalize() override {}
    void Subscribe(IKestraneModelNotification *ASubscriber) override { subscribers.Subscribe(ASubscriber); }
    void Unsubscribe(IKestraneModelNotification *ASubscriber) override
    {
        Record(QStringLiteral("model.Unsubscribe"));
        subscribers.Unsubscribe(ASubscriber);
    }
    bool GetUseTimeRegistration() override { return false; }
    bool IsUserCheckedIn(int) override { return false; }
    bool IsLoginValid() override { return false; }
    bool IsLoginValid(QString &) override { return false; }
    bool ValidateModule(uint8_t, bool) override { return false; }
    bool ValidateModule(uint8_t, QString &, bool) override { return false; }
    bool IsMasterLogin() override { return master; }
    bool GetClockedIn() override { return false; }
    bool GetLoggedIn() override { return loggedIn; }
    int GetDepartmentKey() override { return departmentKey; }
    int GetHotelKey() override { return hotelKey; }
    void GetPassword(QString &AText) override { AText = password; }
    void GetUserName(QString &AText) override { AText = userName; }
    int GetUserKey() override { return userKey; }
    int GetProjectKey() override { return projectKey; }
    void GetCountryCode(QString &ACode) override { ACode.clear(); }
    int GetCountryNumber() override { return 0; }
    uint8_t GetContactRegion() override { return region; }
    // A new white picture each time, one pixel wider than the one before.
    void GetContactPicture(IntfPtr<IAutoFreeBitmap> &APicture) override
    {
        ++pictures;
        auto *image = new QImage(10 + pictures, 10, QImage::Format_RGB32);
        image->fill(Qt::white);
        APicture = new TAutoFree<QImage>(image);
    }
    void SetDepartmentKey(int AKey) override
    {
        departmentKey = AKey;
        Record(QStringLiteral("SetDepartmentKey(%1)").arg(AKey));
    }
    void SetHotelKey(int AKey) override
    {
        hotelKey = AKey;
        Record(QStringLiteral("SetHotelKey(%1)").arg(AKey));
    }
    void SetPassword(const QString &AText) override
    {
        password = AText;
        Record(QStringLiteral("SetPassword(%1)").arg(AText));
    }
    void SetUserName(const QString &AText) override
    {
        userName = AText;
        Record(QStringLiteral("SetUserName(%1)").arg(AText));
    }
    void SetUserKey(int AKey) override
    {
        userKey = AKey;
        Record(QStringLiteral("SetUserKey(%1)").arg(AKey));
    }
    void SetProjectKey(int AKey) override
    {
        projectKey = AKey;
        Record(QStringLiteral("SetProjectKey(%1)").arg(AKey));
    }
    void ExecuteItem(uint8_t AItem) override { Record(QStringLiteral("ExecuteItem(%1)").arg(AItem)); }
    void ExecuteServiceItem(uint8_t ACode) override
    {
        Record(QStringLiteral("ExecuteServiceItem(0x%1)").arg(ACode, 0, 16));
    }
    void ExecuteCustomItem(int AIndex, bool AEdit) override
    {
        Record(QStringLiteral("ExecuteCustomItem(%1,%2)").arg(AIndex).arg(AEdit ? "edit" : "run"));
    }
    void ToggleKeyboard() override { Record(QStringLiteral("ToggleKeyboard")); }
    TLoginState GetLoginState() override { return loggedIn ? TLoginState::lsLoggedIn : TLoginState::lsNotLoggedIn; }
    void Logout() override
    {
        Record(QStringLiteral("Logout"));
        if (onLogout)
            onLogout();
    }
    void Reconnect() override {}

    TKestraneSubscribers<IKestraneModelNotification> subscribers;
    bool master = false;
    bool loggedIn = false;
    int hotelKey = 0, departmentKey = 0, userKey = 0, projectKey = 0;
    QString password, userName;
    uint8_t region = 0;
    int pictures = 0;
    std::function<void()> onLogout;
};

// The login view: keeps its field keys, texts, items and flags; records focus, keyboard and
// leaving subscribers.
class FakeLoginView : public FakeCounted, public FakeCallLog, public IKestraneViewLogin
{
public:
    bool IsOwned() override { return false; }
    void Initialize(IKestraneApplication *) override {}
    void Finalize() override {}
    QWidget *GetControl() override { return control; }
    void Subscribe(IKestraneLoginNotification *ASubscriber) override { subscribers.Subscribe(ASubscriber); }
    void Unsubscribe(IKestraneLoginNotification *ASubscriber) override
    {
        Record(QStringLiteral("login.Unsubscribe"));
        subscribers.Unsubscribe(ASubscriber);
    }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    void SetWorkArea(const TRect &) override {}
    bool ShowKeyboard(bool AShow) override
    {
        Record(QStringLiteral("ShowKeyboard(%1)").arg(AShow));
        return AShow;
    }
    void SetUserMode(TKestraneLoginUserMode AMode) override { userMode = AMode; }
    void GetFieldText(uint8_t AField, QString &AText) override { AText = texts[AField]; }
    void SetFieldText(uint8_t AField, const QString &AText) override { texts[AField] = AText; }
    // The key the field shows: fieldKey when set, else the last one set (-1 for none).
    int GetFieldKey(uint8_t AField) override
    {
        if (fieldKey)
            return fieldKey(AField);
        const auto key = keys.find(AField);
        return key == keys.end() ? -1 : key->second;
    }
    void SetFieldKey(uint8_t AField, int AKey) override { keys[AField] = AKey; }
    bool GetFieldItems(uint8_t AField, TStrings *AItems) override
    {
        AItems->AddStrings(items[AField]);
        return !items[AField].isEmpty();
    }
    void SetFieldItems(uint8_t AField, TStrings *AItems) override
    {
        QStringList lines;
        for (int i = 0; i < AItems->Count(); ++i)
            lines << AItems->Strings(i);
        items[AField] = lines;
    }
    void SetProjectItems(uint8_t, const TKestraneProjectItems &AItems) override { projects = int(AItems.size()); }
    bool HasFieldItems(uint8_t AField) override { return !items[AField].isEmpty(); }
    bool GetFieldEnabled(uint8_t AField) override { return enabled[AField]; }
    void SetFieldEnabled(uint8_t AField, bool AEnabled) override { enabled[AField] = AEnabled; }
    bool GetFieldVisible(uint8_t AField) override { return visible[AField]; }
    void SetFieldVisible(uint8_t AField, bool AVisible) override { visible[AField] = AVisible; }
    bool FocusField(uint8_t AField, bool) override
    {
        Record(QStringLiteral("FocusField(%1)").arg(AField));
        return true;
    }
    bool FocusFirstField() override
    {
        Record(QStringLiteral("FocusFirstField"));
        return true;
    }
    void AddInfoLine(const QString &ALine, bool) override { infoLines << ALine; }

    TKestraneSubscribers<IKestraneLoginNotification> subscribers;
    // The information memo's lines, in the order they came.
    QStringList infoLines;
    QWidget *control = nullptr;
    std::function<int(uint8_t)> fieldKey;
    std::map<uint8_t, int> keys;
    std::map<uint8_t, QString> texts;
    std::map<uint8_t, QStringList> items;
    std::map<uint8_t, bool> enabled{{0, true}, {1, true}, {2, true}, {3, true}, {4, true}};
    std::map<uint8_t, bool> visible;
    TKestraneLoginUserMode userMode = TKestraneLoginUserMode::sluModeUserPassword;
    int projects = 0;
    int updates = 0;
};

// The menu: keeps its items' checked and enabled flags; records leaving subscribers.
class FakeMenuView : public FakeCounted, public FakeCallLog, public IKestraneViewMenu
{
public:
    bool IsOwned() override { return false; }
    void Initialize(IKestraneApplication *) override {}
    void Finalize() override {}
    QWidget *GetControl() override { return control; }
    void Subscribe(IKestraneMenuNotification *ASubscriber) override { subscribers.Subscribe(ASubscriber); }
    void Unsubscribe(IKestraneMenuNotification *ASubscriber) override
    {
        Record(QStringLiteral("menu.Unsubscribe"));
        subscribers.Unsubscribe(ASubscriber);
    }
    void GetLoginView(IntfPtr<IKestraneViewLogin> &) override {}
    bool GetItemChecked(uint8_t AItem) override { return checked[AItem]; }
    void SetItemChecked(uint8_t AItem, bool AChecked) override { checked[AItem] = AChecked; }
    bool GetItemEnabled(uint8_t AItem) override { return enabled[AItem]; }
    void SetItemEnabled(uint8_t AItem, bool AEnabled) override { enabled[AItem] = AEnabled; }
    void SetItemsEnabled(uint32_t AItems, bool AEnabled) override
    {
        for (uint8_t item = 0; item <= kmiMail; ++item)
            if (AItems & (1u << item))
                enabled[item] = AEnabled;
    }
    void SetCustomItem(int, const QString &, bool, const QImage &) override {}
    void GetItemRect(uint8_t, TRect &ARect) override { ARect = TRect{}; }

    TKestraneSubscribers<IKestraneMenuNotification> subscribers;
    QWidget *control = nullptr;
    std::map<uint8_t, bool> checked;
    std::map<uint8_t, bool> enabled;
};

// The model as the information threads see it: records each line with its caret flag, and
// whether one arrived off the main thread. It counts references without freeing itself, so a
// test keeps it on the stack and checks that a thread gives it back.
class FakeInfoModel : public IKestraneModelInternal
{
public:
    int _AddRef() override { return ++refCount; }
    int _Release() override { return --refCount; }

    void AddInfoLine(const QString &ALine, bool ACaretToStart) override
    {
        lines << ALine;
        carets.push_back(ACaretToStart);
        if (!TThread::IsMainThread())
            offMainThread = true;
        if (onLine)
            onLine(lines.size());
    }

    std::atomic<int> refCount{0};
    QStringList lines;
    std::vector<bool> carets;
    bool offMainThread = false;
    // Called after each line with the number of lines so far.
    std::function<void(qsizetype)> onLine;
};

// Records assertion failures while it lives.
class AssertRecorder
{
public:
    AssertRecorder()
    {
        Failures().clear();
        SetKestraneAssertHandler([](const char *AMessage) { Failures().emplace_back(AMessage); });
    }
    ~AssertRecorder() { SetKestraneAssertHandler(nullptr); }
    static std::vector<std::string> &Failures()
    {
        static std::vector<std::string> failures;
        return failures;
    }
};
