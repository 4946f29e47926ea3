#pragma once

#include "platform/data/ClientDataSet.h"

#include "support/QStringPrinter.h"

#include <QStringList>
#include <memory>
#include <ostream>

// A client data set with the columns ID (integer, required), Name (text 20), Active
// (Boolean) and Amount (money), created empty, and a recorder of its 20 events.
inline std::unique_ptr<TClientDataSet> MakeClientDataSet(TComponent *owner = nullptr)
{
    auto dataSet = std::make_unique<TClientDataSet>(owner);
    dataSet->FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger, 0, true);
    dataSet->FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
    dataSet->FieldDefs().Add(QStringLiteral("Active"), TFieldType::ftBoolean);
    dataSet->FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftCurrency);
    dataSet->CreateDataSet();
    return dataSet;
}

inline void AddRow(TDataSet &dataSet, int id, const QString &name, bool active = true)
{
    dataSet.Append();
    dataSet.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    dataSet.FieldByName(QStringLiteral("Name"))->SetAsString(name);
    dataSet.FieldByName(QStringLiteral("Active"))->SetAsBoolean(active);
    dataSet.Post();
}

// The IDs of the rows in cursor order (the cursor ends on the last row).
inline QList<int> Ids(TDataSet &dataSet)
{
    QList<int> ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        ids.append(dataSet.FieldByName(QStringLiteral("ID"))->AsInteger());
    return ids;
}

// Records the names of the events as they fire.
class EventRecorder
{
public:
    explicit EventRecorder(TDataSet &dataSet)
    {
        Hook(dataSet.AfterCancel, "AfterCancel");
        Hook(dataSet.AfterClose, "AfterClose");
        Hook(dataSet.AfterDelete, "AfterDelete");
        Hook(dataSet.AfterEdit, "AfterEdit");
        Hook(dataSet.AfterInsert, "AfterInsert");
        Hook(dataSet.AfterOpen, "AfterOpen");
        Hook(dataSet.AfterPost, "AfterPost");
        Hook(dataSet.AfterRefresh, "AfterRefresh");
        Hook(dataSet.AfterScroll, "AfterScroll");
        Hook(dataSet.BeforeCancel, "BeforeCancel");
        Hook(dataSet.BeforeClose, "BeforeClose");
        Hook(dataSet.BeforeDelete, "BeforeDelete");
        Hook(dataSet.BeforeEdit, "BeforeEdit");
        Hook(dataSet.BeforeInsert, "BeforeInsert");
        Hook(dataSet.BeforeOpen, "BeforeOpen");
        Hook(dataSet.BeforePost, "BeforePost");
        Hook(dataSet.BeforeRefresh, "BeforeRefresh");
        Hook(dataSet.BeforeScroll, "BeforeScroll");
        Hook(dataSet.OnCalcFields, "OnCalcFields");
        Hook(dataSet.OnNewRecord, "OnNewRecord");
    }

    // The events since the last call.
    QStringList Take()
    {
        QStringList taken = m_events;
        m_events.clear();
        return taken;
    }

private:
    void Hook(TDataSetNotifyEvent &event, const char *name)
    {
        event = [this, name](TDataSet &) { m_events.append(QString::fromLatin1(name)); };
    }

    QStringList m_events;
};
