// Navigating and reading 100 000 rows of a client data set, and a filtered index over
// them, against the same work on a plain std::vector of the same values.
#include "platform/data/ClientDataSet.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int RowCount = 100000;

struct PlainRow
{
    int id;
    QString name;
    Currency amount;
    bool active;
};

QString NameOf(int i)
{
    return QStringLiteral("Guest %1").arg((i * 7919) % 1000);
}

const std::vector<PlainRow> &PlainRows()
{
    static const std::vector<PlainRow> rows = [] {
        std::vector<PlainRow> result;
        result.reserve(RowCount);
        for (int i = 0; i < RowCount; ++i)
            result.push_back({i, NameOf(i), Currency::FromUnits(i * 125), i % 3 != 0});
        return result;
    }();
    return rows;
}

TClientDataSet &Rows()
{
    static std::unique_ptr<TClientDataSet> dataSet = [] {
        auto result = std::make_unique<TClientDataSet>();
        result->FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
        result->FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 30);
        result->FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftCurrency);
        result->FieldDefs().Add(QStringLiteral("Active"), TFieldType::ftBoolean);
        result->SetLogChanges(false);
        result->CreateDataSet();
        for (const PlainRow &row : PlainRows())
            result->AppendRecord({row.id, row.name, row.amount, row.active});
        return result;
    }();
    return *dataSet;
}

void BM_DataSetNavigateAndRead(benchmark::State &state)
{
    TClientDataSet &dataSet = Rows();
    TField *id = dataSet.FieldByName(QStringLiteral("ID"));
    TField *name = dataSet.FieldByName(QStringLiteral("Name"));
    TField *amount = dataSet.FieldByName(QStringLiteral("Amount"));
    for (auto _ : state) {
        int64_t sum = 0;
        qsizetype length = 0;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            sum += id->AsInteger() + amount->AsCurrency().Units();
            length += name->AsString().size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_DataSetNavigateAndRead)->Unit(benchmark::kMillisecond);

void BM_VectorNavigateAndRead(benchmark::State &state)
{
    const std::vector<PlainRow> &rows = PlainRows();
    for (auto _ : state) {
        int64_t sum = 0;
        qsizetype length = 0;
        for (const PlainRow &row : rows) {
            sum += row.id + row.amount.Units();
            length += QString(row.name).size();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_VectorNavigateAndRead)->Unit(benchmark::kMillisecond);

// Filter "Active AND Amount > 250" and an index on Name, built and walked once.
void BM_DataSetFilteredIndex(benchmark::State &state)
{
    TClientDataSet &dataSet = Rows();
    dataSet.SetFilter(QStringLiteral("Active AND Amount > 250"));
    TField *id = dataSet.FieldByName(QStringLiteral("ID"));
    for (auto _ : state) {
        dataSet.SetFiltered(true);
        dataSet.SetIndexFieldNames(QStringLiteral("Name"));
        int64_t sum = 0;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            sum += id->AsInteger();
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        dataSet.SetIndexFieldNames(QString());
        dataSet.SetFiltered(false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_DataSetFilteredIndex)->Unit(benchmark::kMillisecond);

void BM_VectorFilteredIndex(benchmark::State &state)
{
    const std::vector<PlainRow> &rows = PlainRows();
    const Currency limit = Currency::FromUnits(250 * Currency::Scale);
    for (auto _ : state) {
        std::vector<const PlainRow *> view;
        for (const PlainRow &row : rows)
            if (row.active && row.amount > limit)
                view.push_back(&row);
        std::stable_sort(view.begin(), view.end(),
                         [](const PlainRow *a, const PlainRow *b) { return a->name < b->name; });
        int64_t sum = 0;
        for (const PlainRow *row : view)
            sum += row->id;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_VectorFilteredIndex)->Unit(benchmark::kMillisecond);

} // namespace
