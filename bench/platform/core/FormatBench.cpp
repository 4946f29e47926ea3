#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/core/Variant.h"

#include <QDateTime>
#include <QLocale>

#include <benchmark/benchmark.h>

// Delphi-style formatting against the Qt calls a port would otherwise use, in the same run.

static void BM_FormatMessage(benchmark::State &state)
{
    const TFormatSettings settings = TFormatSettings::Invariant();
    const QString format = QStringLiteral("%s.%s: row %d of %d, amount %.2f");
    for (auto _ : state)
        benchmark::DoNotOptimize(Format(format, {"TDbState", "Commit", 17, 250, 1234.5678}, settings));
}
BENCHMARK(BM_FormatMessage);

static void BM_QStringArgMessage(benchmark::State &state)
{
    const QString format = QStringLiteral("%1.%2: row %3 of %4, amount %5");
    for (auto _ : state) {
        benchmark::DoNotOptimize(format.arg(QStringLiteral("TDbState"), QStringLiteral("Commit"))
                                     .arg(17)
                                     .arg(250)
                                     .arg(1234.5678, 0, 'f', 2));
    }
}
BENCHMARK(BM_QStringArgMessage);

static void BM_FormatFloatPattern(benchmark::State &state)
{
    const TFormatSettings settings = TFormatSettings::Invariant();
    const QString format = QStringLiteral("#,##0.00");
    double value = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloat(format, value, settings));
        value += 0.01;
    }
}
BENCHMARK(BM_FormatFloatPattern);

static void BM_QLocaleNumber(benchmark::State &state)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    double value = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(locale.toString(value, 'f', 2));
        value += 0.01;
    }
}
BENCHMARK(BM_QLocaleNumber);

static void BM_FormatDateTime(benchmark::State &state)
{
    const TFormatSettings settings = TFormatSettings::Invariant();
    const TDateTime when = EncodeDateTime(2026, 3, 9, 14, 5, 7, 42);
    const QString format = QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz");
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatDateTime(format, when, settings));
}
BENCHMARK(BM_FormatDateTime);

static void BM_QDateTimeToString(benchmark::State &state)
{
    const QDateTime when(QDate(2026, 3, 9), QTime(14, 5, 7, 42));
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    for (auto _ : state)
        benchmark::DoNotOptimize(when.toString(format));
}
BENCHMARK(BM_QDateTimeToString);

static void BM_VariantSum(benchmark::State &state)
{
    for (auto _ : state) {
        Variant sum = 0;
        for (int i = 0; i < 100; ++i)
            sum += Variant(i * 0.5);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VariantSum);
