/*
 * Builds a report with known contents, so that tests can compare what a device wrote with values
 * from the same static functions. The constructor fills the client data set, hands it to the
 * report through the pipeline and puts objects on the bands. While the report runs, a variable in
 * the detail band adds each amount to two running sums, which variables in the group footer and
 * the summary print and clear. Static helpers read a finished PDF back with pdfinfo and pdftotext.
 */
#pragma once

#include "mail/report/Pipeline.h"
#include "mail/report/Report.h"

#include "platform/data/ClientDataSet.h"

#include "platform/core/Units.h"

#include <QProcess>
#include <QStringList>

#include <memory>

// The report function of the fixture: "Twice" doubles its argument.
class TTwice : public TraSystemFunction
{
    ORVANTA_CLASS(TTwice)
public:
    QString Category() const override { return QStringLiteral("Tests"); }
    QString Signature() const override { return QStringLiteral("Function Twice(V : Integer) : Integer;"); }
    Variant ExecuteFunction(const TraParams &params) override { return params.at(0).Value() * Variant(2); }
};

// Registers "Twice" while the test program runs.
inline void AddReportFixtureUnits(TUnitList &units)
{
    units.Add(QStringLiteral("ReportTestFunctions"), [] { TraFunctionRegistry::Register<TTwice>("Twice"); },
              [] { TraFunctionRegistry::UnRegister("Twice"); });
}

// A three-page band report over a client data set of two groups ("A" and "B", 60 guests each):
//   page header  "Guest list", "Guest", "Amount"
//   detail       the group, the guest's name, the amount ("#,##0.00", blank when zero: guest
//                A007 has 0), the booking date
//   group footer "Total", the group, the group's sum, a discount that is always 0 (blank)
//   summary      "Grand total", the sum of all amounts, and the report function "Twice" of 21
class ReportFixture
{
public:
    static constexpr int GuestsPerGroup = 60;

    ReportFixture()
    {
        data.FieldDefs().Add(QStringLiteral("Grp"), TFieldType::ftString, 5);
        data.FieldDefs().Add(QStringLiteral("Guest"), TFieldType::ftString, 20);
        data.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftFloat);
        data.FieldDefs().Add(QStringLiteral("Booked"), TFieldType::ftDate);
        data.CreateDataSet();
        // The values follow the order of the field definitions above. Group A is appended whole
        // before group B, so Grp changes once, after A060. Bookings run one day per guest, from
        // 2026-01-01 for guest 1 to 2026-03-01 for guest 60.
        for (const char *group : {"A", "B"})
            for (int i = 1; i <= GuestsPerGroup; ++i)
                data.AppendRecord({group, GuestName(group, i), Amount(group, i),
                                   EncodeDate(2026, 1, 1) + (i - 1)});
        data.First();

        report->SetName(QStringLiteral("ppGuestList"));
        report->SetDataPipeline(&pipeline);
        // With the dialog on, Print raises EReportError when no print dialog is installed.
        report->SetShowPrintDialog(false);
        // Positions and widths are in thousandths of a millimetre: 40000 is 40 mm from the left.
        Label(report->PageHeader(), 0, "Guest list");
        Label(report->PageHeader(), 40000, "Guest");
        Label(report->PageHeader(), 100000, "Amount", TppAlignment::taRightJustify);

        DataText(report->Detail(), 0, 20000, "Grp");
        // The name is the second object of the band, by order and by left edge; the layout test
        // reads it as cell 1.
        DataText(report->Detail(), 40000, 50000, "Guest");
        TppDBText &amount = DataText(report->Detail(), 100000, 30000, "Amount", TppAlignment::taRightJustify);
        amount.DisplayFormat = QStringLiteral("#,##0.00");
        amount.BlankWhenZero = true;
        DataText(report->Detail(), 140000, 30000, "Booked", TppAlignment::taCenter).DisplayFormat =
            QStringLiteral("yyyy-mm-dd");
        TppVariable &running = report->Detail().Add<TppVariable>(180000, 1000);
        running.OnCalc = [this] {
            const double value = data.FieldByName(QStringLiteral("Amount"))->AsFloat();
            groupSum += value;
            grandSum += value;
            return Variant(); // prints nothing: it only accumulates
        };

        TppBand &footer = report->AddGroup(QStringLiteral("Grp")).Footer();
        Label(footer, 0, "Total");
        DataText(footer, 20000, 10000, "Grp");
        TppVariable &sum = footer.Add<TppVariable>(100000, 30000, TppAlignment::taRightJustify);
        sum.DisplayFormat = QStringLiteral("#,##0.00");
        // Clearing the sum after reading it starts the next group from zero: group A prints
        // 2,278.75 and group B 62,287.50, not 64,566.25.
        sum.OnCalc = [this] {
            const double value = groupSum;
            groupSum = 0;
            return Variant(value);
        };
        TppVariable &discount = footer.Add<TppVariable>(140000, 30000, TppAlignment::taRightJustify);
        discount.DisplayFormat = QStringLiteral("#,##0.00");
        discount.BlankWhenZero = true;
        discount.OnCalc = [] { return Variant(0.0); };

        Label(report->Summary(), 0, "Grand total");
        TppVariable &grand = report->Summary().Add<TppVariable>(100000, 30000, TppAlignment::taRightJustify);
        grand.DisplayFormat = QStringLiteral("#,##0.00");
        // Cleared like the group's sum, so that printing the same report again does not add to the
        // last total.
        grand.OnCalc = [this] {
            const double value = grandSum;
            grandSum = 0;
            return Variant(value);
        };
        TppVariable &twice = report->Summary().Add<TppVariable>(140000, 20000, TppAlignment::taRightJustify);
        twice.FunctionName = QStringLiteral("Twice");
        twice.Params = {21};
    }

    // Pads the number to three digits, as in "Guest A007", so that a search for one name does not
    // match the start of a longer one.
    static QString GuestName(const char *group, int i)
    {
        return QStringLiteral("Guest %1%2").arg(QLatin1String(group)).arg(i, 3, 10, QLatin1Char('0'));
    }
    // Guest A007 has nothing to pay.
    static double Amount(const char *group, int i)
    {
        if (QLatin1String(group) == QLatin1String("A") && i == 7)
            return 0;
        // Multiples of 1.25 are exact in binary here, so the sums carry no rounding error: B002
        // pays 2 * 1.25 + 1000 = 1002.50.
        return i * 1.25 + (QLatin1String(group) == QLatin1String("B") ? 1000 : 0);
    }
    static double GroupSum(const char *group)
    {
        double sum = 0;
        for (int i = 1; i <= GuestsPerGroup; ++i)
            sum += Amount(group, i);
        return sum;
    }

    // Runs a program and gives its standard output ("" when it fails).
    static QString Run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // A program that does not start or needs more than 60 seconds gives the same empty string
        // as one that prints nothing.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    static int PdfPages(const QString &file)
    {
        const QString info = Run(QStringLiteral("pdfinfo"), {file});
        for (const QString &line : info.split(u'\n'))
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
    static QString PdfText(const QString &file)
    {
        // The option keeps the columns side by side, so a report row stays on one text line; "-"
        // sends the text to standard output.
        return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    }

    // The order of these members matters: they are destroyed in reverse, so the report goes before
    // the pipeline it reads, and the pipeline before its data set.
    TClientDataSet data;
    TppDBPipeline pipeline{nullptr, &data};
    std::unique_ptr<TppReport> report = std::make_unique<TppReport>();
    double groupSum = 0;
    double grandSum = 0;

private:
    static TppLabel &Label(TppBand &band, int left, const char *caption,
                           TppAlignment alignment = TppAlignment::taLeftJustify)
    {
        TppLabel &label = band.Add<TppLabel>(left, 30000, alignment);
        label.Caption = QString::fromUtf8(caption);
        return label;
    }
    static TppDBText &DataText(TppBand &band, int left, int width, const char *field,
                               TppAlignment alignment = TppAlignment::taLeftJustify)
    {
        TppDBText &text = band.Add<TppDBText>(left, width, alignment);
        text.DataField = QString::fromUtf8(field);
        return text;
    }
};
