/*
 * Runs a client data set's changes through a provider into a resolver and checks both what is
 * written and what the client keeps. Opening the client makes the provider read the source's rows;
 * applying updates passes the changed records to the resolver, which logs them or refuses them.
 * The tests compare that log with the client's remaining change count, rows and values. The source
 * can't be edited itself, so changes are made in the client.
 */
#include "DataSetFixture.h"

#include "platform/data/DataSetProvider.h"

#include <gtest/gtest.h>

namespace {

// A data set whose rows come from elsewhere, as a statement's rows do: it defines its
// columns and appends the fetched rows when it opens.
class TFetchingDataSet : public TDataSet
{
public:
    using TDataSet::TDataSet;
    // Counts the runs of InternalOpen, which tells a fresh read from the use of rows already
    // there.
    int opens = 0;

protected:
    void InternalOpen() override
    {
        ++opens;
        // Opening can happen more than once on the same object, and Refresh also comes through
        // here. Without the clear, each run would add the two columns again.
        FieldDefs().Clear();
        FieldDefs().Add(QStringLiteral("Key"), TFieldType::ftAutoInc, 0, true);
        FieldDefs().Add(QStringLiteral("Text"), TFieldType::ftString, 30);
        AppendFetchedRow({1, QStringLiteral("one")});
        AppendFetchedRow({2, QStringLiteral("two")});
        // The null Text lets a test check that a null reaches the client as null.
        AppendFetchedRow({3, Null()});
    }
    bool GetCanModify() const override { return false; }
};

// Records what it is asked to write; fails the records whose Text is "fail".
class TRecordingResolver : public TResolver
{
public:
    // One run gives "begin", a line for each record handed over, then "commit" or "rollback".
    QStringList log;

    void BeginUpdate(TDataSetProvider &) override { log.append(QStringLiteral("begin")); }
    void EndUpdate(TDataSetProvider &, bool commit) override
    {
        log.append(commit ? QStringLiteral("commit") : QStringLiteral("rollback"));
    }
    void ApplyRecord(TDataSetProvider &provider, TClientDataSet &delta, TUpdateKind kind) override
    {
        // The where list uses old values, because the stored row still has them, and the set list
        // uses the new ones. Changing Text of row 1 to "uno" gives "Items 0 [Text=uno] [Key=1]".
        QStringList where;
        for (TField *field : provider.WhereFields(delta))
            where.append(field->FieldName() + u'=' + VarToStr(field->OldValue()));
        QStringList set;
        for (TField *field : provider.UpdateFields(delta, kind))
            set.append(field->FieldName() + u'=' + VarToStr(field->NewValue()));
        // Both lists go in through one arg call, so a percent sign and digit inside the set list
        // can't be taken for a place marker.
        log.append(QStringLiteral("%1 %2 [%3] [%4]")
                       .arg(provider.TableName())
                       .arg(static_cast<int>(kind))
                       .arg(set.join(u','), where.join(u',')));
        // The throw comes after the logging, so a refused record still has its line in the log.
        if (delta.FieldByName(QStringLiteral("Text"))->AsString() == QLatin1String("fail"))
            throw EReconcileError(QStringLiteral("Violation of PRIMARY KEY constraint"), 2627);
    }
};

class DataSetProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = new TFetchingDataSet(&owner);
        provider = new TDataSetProvider(&owner);
        provider->SetName(QStringLiteral("Provider"));
        provider->SetDataSet(source);
        provider->SetUpdateMode(TUpdateMode::upWhereKeyOnly);
        provider->OnGetTableName = [](TObject *, TDataSet *, QString &name) { name = QStringLiteral("Items"); };
        // The provider takes ownership of the resolver. The plain pointer is kept just to read the
        // log and is valid only while the provider holds this resolver.
        auto owned = std::make_unique<TRecordingResolver>();
        resolver = owned.get();
        provider->SetResolver(std::move(owned));
        client = new TClientDataSet(&owner);
        client->SetProviderName(QStringLiteral("Provider"));
    }

    void SetText(const char *text) { client->FieldByName(QStringLiteral("Text"))->SetAsString(QString::fromLatin1(text)); }
    // Opens the client and changes its first row to "fail" (the resolver refuses it) and its
    // second to "fine".
    void EditFirstTwoRows()
    {
        client->Open();
        client->First();
        client->Edit();
        SetText("fail");
        client->Post();
        client->Next();
        client->Edit();
        SetText("fine");
        client->Post();
    }

    // The source, provider and client are created with this owner, so the tests don't delete them.
    TComponent owner;
    TFetchingDataSet *source = nullptr;
    TDataSetProvider *provider = nullptr;
    TRecordingResolver *resolver = nullptr;
    TClientDataSet *client = nullptr;
};

TEST_F(DataSetProviderTest, FetchesDefinitionsAndRowsAndClosesTheSourceItOpened)
{
    // Asking a closed source for its definitions yields none, so the provider has to open it to
    // learn the columns.
    source->FieldDefs().Update();
    EXPECT_EQ(source->FieldDefs().Count(), 0) << "the source defines its columns only when it opens";
    client->Open();
    EXPECT_FALSE(source->Active());
    EXPECT_EQ(source->opens, 1);
    EXPECT_EQ(client->RecordCount(), 3);
    EXPECT_EQ(client->FieldByName(QStringLiteral("Key"))->DataType(), TFieldType::ftAutoInc);
    EXPECT_EQ(client->FieldByName(QStringLiteral("Text"))->Size(), 30);
    client->Last();
    EXPECT_TRUE(client->FieldByName(QStringLiteral("Text"))->IsNull());

    source->Open();
    source->Last();
    client->Close();
    client->Open();
    EXPECT_TRUE(source->Active()) << "a source opened by others stays open";
    EXPECT_EQ(source->RecNo(), 3) << "and keeps its position";
}

TEST_F(DataSetProviderTest, ProviderFlagsDecideWhereAndSetLists)
{
    source->Open();
    source->FieldByName(QStringLiteral("Key"))->SetProviderFlags({TProviderFlag::pfInWhere, TProviderFlag::pfInKey});
    source->FieldByName(QStringLiteral("Text"))->SetProviderFlags({TProviderFlag::pfInUpdate});
    client->Open();
    // The updates are applied with the source closed, and the flags set on its fields above still
    // decide both lists.
    source->Close();
    client->First();
    client->Edit();
    SetText("uno");
    client->Post();
    client->Append();
    client->FieldByName(QStringLiteral("Key"))->SetAsInteger(-1);
    SetText("four");
    client->Post();
    client->Locate(QStringLiteral("Key"), 2);
    client->Delete();

    std::vector<TUpdateKind> kinds;
    provider->AfterUpdateRecord = [&kinds](TObject *, TDataSet *, TClientDataSet *, TUpdateKind kind) { kinds.push_back(kind); };
    EXPECT_EQ(client->ApplyUpdates(0), 0);
    // The records arrive in the order the changes were made. The insert has no old values, so its
    // Key is empty in the where list, and its -1 is missing from the set list because Key lacks
    // pfInUpdate. The delete sets nothing.
    EXPECT_EQ(resolver->log, QStringList({QStringLiteral("begin"), QStringLiteral("Items 0 [Text=uno] [Key=1]"),
                                          QStringLiteral("Items 1 [Text=four] [Key=]"),
                                          QStringLiteral("Items 2 [] [Key=2]"), QStringLiteral("commit")}));
    EXPECT_EQ(kinds, std::vector<TUpdateKind>({TUpdateKind::ukModify, TUpdateKind::ukInsert, TUpdateKind::ukDelete}));
    EXPECT_EQ(client->ChangeCount(), 0);
    // Three rows, plus one appended, less one deleted.
    EXPECT_EQ(client->RecordCount(), 3);
}

TEST_F(DataSetProviderTest, AFailingRecordIsReconciledAndCancelled)
{
    EditFirstTwoRows();

    QString reconciled;
    int code = 0;
    TUpdateKind failedKind = TUpdateKind::ukInsert;
    client->OnReconcileError = [&](TClientDataSet &delta, EReconcileError &error, TUpdateKind kind, TReconcileAction &action) {
        // The delta holds both values of the field: the current one is "fail", the old one is
        // "one".
        reconciled = error.Message() + u'/' + delta.FieldByName(QStringLiteral("Text"))->OldValue().ToString();
        code = error.ErrorCode();
        failedKind = kind;
        action = TReconcileAction::raCancel;
    };
    EXPECT_EQ(client->ApplyUpdates(0), 1);
    EXPECT_EQ(reconciled, QStringLiteral("Violation of PRIMARY KEY constraint/one"));
    EXPECT_EQ(code, 2627);
    EXPECT_EQ(failedKind, TUpdateKind::ukModify);
    EXPECT_EQ(resolver->log.last(), QStringLiteral("rollback")) << "the first failure stops the run";
    // The three lines are "begin", the refused record and "rollback"; the second record never
    // reached the resolver.
    EXPECT_EQ(resolver->log.size(), 3);

    // The failed change was undone; the other one was never written and stays pending.
    EXPECT_EQ(client->ChangeCount(), 1);
    client->First();
    EXPECT_EQ(client->FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("one"));
    client->Next();
    EXPECT_EQ(client->FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("fine"));
}

TEST_F(DataSetProviderTest, WithRoomForErrorsTheOthersAreAppliedAndMerged)
{
    EditFirstTwoRows();

    // A limit of -1 lets the run go on past any number of errors. "fail" is refused, "fine" is
    // still written, and the run commits and returns 1.
    EXPECT_EQ(client->ApplyUpdates(-1), 1) << "no handler: the failed change is kept";
    EXPECT_EQ(resolver->log.last(), QStringLiteral("commit"));
    EXPECT_EQ(client->ChangeCount(), 1);
    client->First();
    EXPECT_EQ(client->UpdateStatus(), TUpdateStatus::usModified);
    client->Next();
    EXPECT_EQ(client->UpdateStatus(), TUpdateStatus::usUnmodified);
}

TEST_F(DataSetProviderTest, AHandlerThatRaisesStillLeavesTheAppliedChangesMerged)
{
    EditFirstTwoRows();
    client->OnReconcileError = [](TClientDataSet &, EReconcileError &error, TUpdateKind, TReconcileAction &) {
        throw EDatabaseError(error.Message());
    };
    EXPECT_THROW(client->ApplyUpdates(-1), EDatabaseError);
    EXPECT_EQ(resolver->log.last(), QStringLiteral("commit"));
    // The exception leaves ApplyUpdates after the commit. The count is 1 and not 2 because the
    // written record was merged before the handler's exception got out.
    EXPECT_EQ(client->ChangeCount(), 1) << "only the failed change is still pending";
}

TEST_F(DataSetProviderTest, ValuesGivenWhileApplyingComeBackWithPropagation)
{
    client->Open();
    client->AppendRecord({-1, QStringLiteral("new")});
    provider->AfterUpdateRecord = [](TObject *, TDataSet *, TClientDataSet *delta, TUpdateKind kind) {
        // The value is set on the delta, not on the client. With the option below it is copied
        // back, so the client's -1 becomes 17.
        if (kind == TUpdateKind::ukInsert)
            delta->FieldByName(QStringLiteral("Key"))->SetNewValue(17);
    };
    provider->SetOptions({TProviderOption::poPropogateChanges});
    EXPECT_EQ(client->ApplyUpdates(0), 0);
    client->Last();
    EXPECT_EQ(client->FieldByName(QStringLiteral("Key"))->AsInteger(), 17);
    EXPECT_EQ(client->ChangeCount(), 0);
    // Outside a running update the client's own field refuses a new value.
    EXPECT_THROW(client->FieldByName(QStringLiteral("Key"))->SetNewValue(1), EDatabaseError);

    client->AppendRecord({-2, QStringLiteral("kept")});
    provider->SetOptions({});
    // The hook still sets 17 in the delta, but without the option nothing is copied back and -2
    // stays.
    EXPECT_EQ(client->ApplyUpdates(0), 0);
    EXPECT_EQ(client->FieldByName(QStringLiteral("Key"))->AsInteger(), -2) << "without the option";
}

TEST_F(DataSetProviderTest, OptionsRefuseWhatTheyDisable)
{
    client->Open();
    client->Delete();
    provider->SetOptions({TProviderOption::poDisableDeletes});
    client->OnReconcileError = [](TClientDataSet &, EReconcileError &error, TUpdateKind, TReconcileAction &action) {
        EXPECT_EQ(error.Message(), QStringLiteral("Deletes not allowed"));
        action = TReconcileAction::raCancel;
    };
    EXPECT_EQ(client->ApplyUpdates(0), 1);
    // Cancelling the refused delete brings the row back. The next delete therefore starts from
    // three rows again.
    EXPECT_EQ(client->RecordCount(), 3);
    client->Delete();
    provider->SetOptions({TProviderOption::poReadOnly});
    // A read-only provider makes the whole call raise instead of returning an error count, and the
    // delete stays pending.
    EXPECT_THROW(client->ApplyUpdates(0), EDatabaseError);
    EXPECT_EQ(client->ChangeCount(), 1);
}

TEST_F(DataSetProviderTest, WithoutProviderOrChangesNothingIsApplied)
{
    TClientDataSet lonely;
    EXPECT_THROW(lonely.Open(), EDatabaseError);
    client->Open();
    EXPECT_EQ(client->ApplyUpdates(0), 0);
    // With no changes the resolver isn't even started, so there is no "begin" in the log.
    EXPECT_TRUE(resolver->log.isEmpty());
}

TEST_F(DataSetProviderTest, ReadOnlySourceRefusesEditingButRefreshReadsAgain)
{
    source->Open();
    EXPECT_THROW(source->Edit(), EDatabaseError);
    source->Refresh();
    EXPECT_EQ(source->opens, 2);
    // Three rows and not six: the old rows are gone before the source appends its rows again.
    EXPECT_EQ(source->RecordCount(), 3);
}

} // namespace
